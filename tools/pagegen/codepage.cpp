#include "codepage.h"

#include <errno.h>
#include <iconv.h>

#include "text/utf.h"
#include "textutil.h"

namespace pagegen {

namespace {

// Converts whole text; on a character the target cannot hold, reports its offset in the input.
bool convert(std::string_view in, const std::string& from, const std::string& to, std::string& out,
             size_t& bad_offset, std::string& error) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    error = "no conversion from " + from + " to " + to;
    return false;
  }
  out.clear();
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buf[4096];
  bool ok = true;
  while (ok && src_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      bad_offset = in.size() - src_left;
      error = errno == EINVAL ? "incomplete character at the end" : "character not in " + to;
      ok = false;
    } else if (r > 0) {
      // A best-fit substitution would silently change a text.
      bad_offset = in.size();
      error = "a character has no exact equivalent in " + to;
      ok = false;
    }
  }
  if (ok) {
    char* dst = buf;
    size_t dst_left = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dst_left);
    out.append(buf, static_cast<size_t>(dst - buf));
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

bool utf8_to_codepage(std::string_view utf8, const std::string& codepage, std::string& out,
                      std::string& error) {
  if (!lumatap::utf::is_valid(utf8)) {
    error = "text is not valid UTF-8";
    return false;
  }
  size_t bad = 0;
  if (convert(utf8, "UTF-8", codepage, out, bad, error)) return true;
  if (bad < utf8.size()) {
    size_t pos = bad;
    char32_t cp = lumatap::utf::decode(utf8, pos).value_or(lumatap::utf::kReplacement);
    error = describe_code_point(cp) + " '" + std::string(utf8.substr(bad, pos - bad)) +
            "' cannot be written in " + codepage;
  }
  return false;
}

bool codepage_to_utf8(std::string_view bytes, const std::string& codepage, std::string& out,
                      std::string& error) {
  size_t bad = 0;
  if (convert(bytes, codepage, "UTF-8", out, bad, error)) return true;
  error = "byte " + std::to_string(bad) + " is not valid " + codepage;
  return false;
}

}  // namespace pagegen
