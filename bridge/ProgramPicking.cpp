#include "ProgramPicking.h"

#include <string>
#include <string_view>

#include "PathSplit.h"
#include "files/files.h"
#include "files/paths.h"
#include "shell/shell_execute.h"
#include "text/locale.h"
#include "text/text.h"
#include "windows/messages.h"

namespace {

// Byte positions that respect double-byte characters: a trail byte is never
// the start of a match.
long FindText(const std::string& text, std::string_view what, UINT cp) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, what.size(), what) == 0) return static_cast<long>(i);
    if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(text[i]))) ++i;
  }
  return -1;
}

long FindLast(const std::string& text, char what, UINT cp) {
  long found = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsDBCSLeadByteEx(cp, static_cast<BYTE>(text[i]))) {
      ++i;
      continue;
    }
    if (text[i] == what) found = static_cast<long>(i);
  }
  return found;
}

bool HasProgram(const std::string& candidate, LPCSTR directory) {
  char result[MAX_PATH] = {};
  return lumatap::shell_result(FindExecutableA(candidate.c_str(), directory, result)) > 32;
}

}  // namespace

CString GetFilenamePart(LPCSTR path) { return CString(std::string_view(SplitPath(path ? path : "").name)); }

BOOL IsExecutableText(LPCSTR text) {
  // The cuts mostly share their folders: check each folder once per call.
  lumatap::PathLookupBatch batch;
  const UINT cp = GetACP();
  std::string candidate = text ? text : "";
  CharUpperBuffA(candidate.data(), static_cast<DWORD>(candidate.size()));
  while (true) {
    if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
      long backslash = FindLast(candidate, '\\', cp);
      long exe = FindText(candidate, ".EXE", cp);
      if (exe != -1 && exe > backslash) return TRUE;
      long lnk = FindText(candidate, ".LNK", cp);
      if (lnk != -1 && lnk > backslash) return TRUE;
      return HasProgram(candidate, nullptr) ? TRUE : FALSE;
    }
    if (HasProgram(candidate, candidate.c_str())) return FALSE;
    if (!lumatap::cut_before_last_blank(candidate, cp)) return FALSE;
  }
}

BOOL ShellExecuteFile(LPCSTR file, LPCSTR parameters) {
  SplitPathParts parts = SplitPath(file ? file : "");
  std::string directory = parts.drive + parts.dir;
  ShellExecuteA(nullptr, "open", file ? file : "", parameters ? parameters : "", directory.c_str(),
                SW_SHOWNORMAL);
  return TRUE;
}
