#include "po.h"

#include "text/utf.h"
#include "textutil.h"

namespace pagegen {

const PoEntry* Catalog::entry(std::string_view msgid) const {
  auto it = by_msgid_.find(msgid);
  return it == by_msgid_.end() ? nullptr : &entries_[it->second];
}

const PoEntry* Catalog::translation(std::string_view msgid) const {
  const PoEntry* e = entry(msgid);
  if (!e || e->fuzzy || e->msgstr.empty()) return nullptr;
  return e;
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the C string literal at the start of s (which begins with '"') to out.
bool append_quoted(std::string_view s, std::string& out, std::string& why) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
    why = "expected a string in double quotes";
    return false;
  }
  s = s.substr(1, s.size() - 2);
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      why = "unescaped '\"' inside a string";
      return false;
    }
    if (c != '\\') {
      out.push_back(c);
    } else {
      if (++i >= s.size()) {
        why = "string ends in a backslash";
        return false;
      }
      switch (char e = s[i]) {
        case 'n':
          out.push_back('\n');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 'a':
          out.push_back('\a');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'v':
          out.push_back('\v');
          break;
        case '\\':
        case '"':
        case '\'':
        case '?':
          out.push_back(e);
          break;
        case 'x': {
          int v = 0, digits = 0;
          while (i + 1 < s.size() && digits < 2 && hex_value(s[i + 1]) >= 0)
            v = v * 16 + hex_value(s[++i]), ++digits;
          if (digits == 0) {
            why = "\\x without hex digits";
            return false;
          }
          out.push_back(static_cast<char>(v));
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            int v = e - '0', digits = 1;
            while (i + 1 < s.size() && digits < 3 && s[i + 1] >= '0' && s[i + 1] <= '7')
              v = v * 8 + (s[++i] - '0'), ++digits;
            if (v > 0xff) {
              why = "octal escape out of range";
              return false;
            }
            out.push_back(static_cast<char>(v));
          } else {
            why = std::string("unknown escape \\") + e;
            return false;
          }
      }
    }
  }
  if (out.size() > kMaxPoStringBytes) {
    why = "string too long";
    return false;
  }
  return true;
}

enum class Field { none, context, msgid, msgstr };

}  // namespace

bool parse_po(std::string_view text, Catalog& out, PoError& error) {
  out = Catalog{};
  if (text.size() > kMaxPoBytes) {
    error = {0, "catalog larger than " + std::to_string(kMaxPoBytes) + " bytes"};
    return false;
  }
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  PoEntry cur;
  bool have_msgid = false, have_msgstr = false, have_context = false, pending_fuzzy = false;
  Field field = Field::none;
  int line_no = 0;
  auto fail = [&](int line, std::string why) {
    error = {line, std::move(why)};
    out = Catalog{};
    return false;
  };
  // Closes the entry under construction; false with error set when it is malformed.
  auto finish = [&]() -> bool {
    if (!have_msgid && !have_msgstr && !have_context) return true;
    if (!have_msgid || !have_msgstr)
      return fail(cur.line ? cur.line : line_no, "entry without msgid or msgstr");
    for (const std::string* s : {&cur.context, &cur.msgid, &cur.msgstr})
      if (!lumatap::utf::is_valid(*s)) return fail(cur.line, "text is not valid UTF-8");
    if (!cur.has_context && cur.msgid.empty()) {
      if (!out.header_.empty() || !out.entries_.empty()) return fail(cur.line, "header entry not first");
      out.header_ = cur.msgstr;
      std::string_view h = out.header_;
      size_t at = h.find("charset=");
      if (at != std::string_view::npos) {
        std::string cs = ascii_upper(h.substr(at + 8, h.find_first_of(" ;\n", at + 8) - (at + 8)));
        if (cs != "UTF-8") return fail(cur.line, "catalog must be in UTF-8, not " + cs);
      }
    } else {
      if (out.entries_.size() >= kMaxPoEntries) return fail(cur.line, "too many entries");
      if (!cur.has_context) {
        if (out.by_msgid_.count(cur.msgid)) return fail(cur.line, "duplicate msgid \"" + cur.msgid + "\"");
        out.by_msgid_.emplace(cur.msgid, out.entries_.size());
      }
      out.entries_.push_back(std::move(cur));
    }
    cur = PoEntry{};
    have_msgid = have_msgstr = have_context = false;
    field = Field::none;
    return true;
  };

  for (std::string_view raw : split_lines(text)) {
    ++line_no;
    std::string_view line = trim(raw);
    if (line.empty()) continue;
    if (line[0] == '#') {
      // Flags belong to the next entry; "#~" lines are obsolete entries, kept only as comments.
      if (line.size() > 1 && line[1] == ',') {
        if (have_msgstr && !finish()) return false;
        for (std::string_view flag : split(line.substr(2), ','))
          if (trim(flag) == "fuzzy") pending_fuzzy = true;
      }
      continue;
    }
    std::string_view keyword = line.substr(0, line.find_first_of(" \t\""));
    std::string_view rest = trim(line.substr(keyword.size()));
    std::string why;
    std::string* target = nullptr;
    if (keyword.empty()) {
      switch (field) {
        case Field::context:
          target = &cur.context;
          break;
        case Field::msgid:
          target = &cur.msgid;
          break;
        case Field::msgstr:
          target = &cur.msgstr;
          break;
        case Field::none:
          return fail(line_no, "string outside an entry");
      }
      rest = line;
    } else if (keyword == "msgctxt") {
      if (!finish()) return false;
      if (have_context) return fail(line_no, "second msgctxt");
      have_context = cur.has_context = true;
      field = Field::context;
      target = &cur.context;
    } else if (keyword == "msgid") {
      if (have_msgstr && !finish()) return false;
      if (have_msgid) return fail(line_no, "msgid without msgstr before it");
      have_msgid = true;
      cur.line = line_no;
      cur.fuzzy = pending_fuzzy;
      pending_fuzzy = false;
      field = Field::msgid;
      target = &cur.msgid;
    } else if (keyword == "msgstr") {
      if (!have_msgid || have_msgstr) return fail(line_no, "msgstr without its msgid");
      have_msgstr = true;
      field = Field::msgstr;
      target = &cur.msgstr;
    } else if (keyword == "msgid_plural" || keyword.substr(0, 7) == "msgstr[") {
      return fail(line_no, "plural forms are not used in these catalogs");
    } else {
      return fail(line_no, "unknown keyword '" + std::string(keyword.substr(0, 40)) + "'");
    }
    if (!append_quoted(rest, *target, why)) return fail(line_no, why);
  }
  if (!finish()) return false;
  if (pending_fuzzy) return fail(line_no, "flags after the last entry");
  return true;
}

}  // namespace pagegen
