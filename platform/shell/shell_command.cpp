// Command texts (a file followed by its parameters) cut into their parts.
#include <string>

#include "files/files.h"
#include "shell/shell_execute.h"
#include "text/locale.h"
#include "text/text.h"

namespace lumatap {

bool cut_before_last_blank(std::string& text, UINT cp) {
  size_t blank = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(text[i]))) {
      ++i;
      continue;
    }
    if (text[i] == ' ') blank = i;
  }
  if (blank == std::string::npos) return false;
  text.resize(blank);
  return true;
}

FileAndParameters split_file_and_parameters(std::string_view command) {
  size_t start = command.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  command.remove_prefix(start);
  auto rest_after = [&](size_t end) {
    size_t from = command.find_first_not_of(' ', end);
    return from == std::string_view::npos ? std::string() : std::string(command.substr(from));
  };
  if (command.front() == '"') {
    size_t close = command.find('"', 1);
    if (close == std::string_view::npos) return {std::string(command.substr(1)), ""};
    return {std::string(command.substr(1, close - 1)), rest_after(close + 1)};
  }
  std::string candidate(command);
  const UINT cp = GetACP();
  do {
    if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
      return {candidate, rest_after(candidate.size())};
  } while (cut_before_last_blank(candidate, cp));
  return {std::string(command), ""};
}

}  // namespace lumatap
