#include "exec_line.h"

namespace lumatap::desktop {
namespace {

struct Token {
  std::string text;
  bool quoted = false;
};

std::optional<std::vector<Token>> tokens_of(std::string_view line) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    Token t;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] != '"') {
        t.text += line[i++];
        continue;
      }
      t.quoted = true;
      ++i;
      for (;;) {
        if (i == line.size()) return std::nullopt;
        char c = line[i++];
        if (c == '"') break;
        if (c == '\\' && i < line.size() &&
            (line[i] == '"' || line[i] == '`' || line[i] == '$' || line[i] == '\\'))
          c = line[i++];
        t.text += c;
      }
    }
    out.push_back(std::move(t));
  }
  return out;
}

bool is_file_code(char c) { return std::string_view("fFuUdDnNvm").find(c) != std::string_view::npos; }

}  // namespace

std::optional<std::vector<std::string>> exec_arguments(std::string_view exec, const ExecContext& context) {
  auto tokens = tokens_of(exec);
  if (!tokens || tokens->empty()) return std::nullopt;
  std::vector<std::string> args;
  for (const Token& t : *tokens) {
    // A code that is the whole argument removes or replaces the argument.
    if (t.text.size() == 2 && t.text[0] == '%' && !t.quoted) {
      char c = t.text[1];
      if (is_file_code(c)) continue;
      if (c == 'i') {
        if (!context.icon.empty()) {
          args.push_back("--icon");
          args.push_back(context.icon);
        }
        continue;
      }
    }
    std::string arg;
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      if (t.text[i] != '%') {
        arg += t.text[i];
        continue;
      }
      if (++i == t.text.size()) return std::nullopt;
      char c = t.text[i];
      if (c == '%')
        arg += '%';
      else if (c == 'c')
        arg += context.name;
      else if (c == 'k')
        arg += context.location;
      else if (c == 'i')
        arg += context.icon;
      else if (!is_file_code(c))
        return std::nullopt;
    }
    args.push_back(std::move(arg));
  }
  if (args.empty() || args.front().empty()) return std::nullopt;
  return args;
}

std::string quote_argument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // before the closing quote
  return out + "\"";
}

std::string join_arguments(const std::vector<std::string>& args) {
  std::string out;
  for (const std::string& a : args) {
    if (!out.empty()) out += ' ';
    out += quote_argument(a);
  }
  return out;
}

}  // namespace lumatap::desktop
