#include "terminal_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <iostream>

#include "text/text.h"

namespace reg {
namespace {

std::string codeset;  // empty: no conversion

bool is_utf8(const std::string& name) { return name == "UTF-8" || name == "utf8" || name == "UTF8"; }

// Whole-text iconv; nullopt when a character has no place in `to`.
std::optional<std::string> convert(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* dst = out.data();
  size_t out_left = out.size();
  size_t r = iconv(cd, &in, &in_left, &dst, &out_left);
  if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &dst, &out_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || in_left) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

std::string to_terminal(const std::string& ansi) {
  std::string utf8 = lumatap::ansi_to_utf8(ansi);
  if (codeset.empty() || is_utf8(codeset)) return utf8;
  return convert(utf8, "UTF-8", (codeset + "//TRANSLIT").c_str()).value_or(ansi);
}

// Holds a line until it is complete, so a character is never cut in two.
class TerminalBuf : public std::streambuf {
 public:
  explicit TerminalBuf(std::streambuf* out) : out_(out) {}
  ~TerminalBuf() override { flush_line(); }

 protected:
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    line_.push_back(static_cast<char>(c));
    if (c == '\n') flush_line();
    return c;
  }
  int sync() override {
    flush_line();
    return out_->pubsync();
  }

 private:
  void flush_line() {
    if (line_.empty()) return;
    std::string text = to_terminal(line_);
    out_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
    line_.clear();
  }
  std::streambuf* out_;
  std::string line_;
};

}  // namespace

void init_terminal_text() {
  // Only the locale's encoding is read; everything else keeps the C locale.
  if (!std::setlocale(LC_CTYPE, "")) return;
  const char* name = nl_langinfo(CODESET);
  // The C locale says nothing about what the terminal sends.
  if (name && *name && std::strcmp(name, "ANSI_X3.4-1968") != 0) codeset = name;
  std::setlocale(LC_CTYPE, "C");
}

std::optional<std::string> from_terminal(const std::string& text) {
  std::string utf8 = text;
  if (!codeset.empty() && !is_utf8(codeset)) {
    auto u = convert(text, codeset.c_str(), "UTF-8");
    if (!u) return text;  // not in the locale's encoding: taken as the bytes typed
    utf8 = *u;
  }
  std::string ansi = lumatap::utf8_to_ansi(utf8);
  if (lumatap::ansi_to_utf8(ansi) != utf8) return std::nullopt;
  return ansi;
}

TerminalOutput::TerminalOutput()
    : out_(std::make_unique<TerminalBuf>(std::cout.rdbuf())),
      err_(std::make_unique<TerminalBuf>(std::cerr.rdbuf())),
      old_out_(std::cout.rdbuf(out_.get())),
      old_err_(std::cerr.rdbuf(err_.get())) {}

TerminalOutput::~TerminalOutput() {
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(old_out_);
  std::cerr.rdbuf(old_err_);
}

}  // namespace reg
