// Opening files through the shell: programs are started directly, documents
// and web addresses by their association (HKCR\.ext -> class ->
// shell\open\command), shortcut files by their target, Internet shortcuts by
// their address. Started programs are detached from the caller.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

// Results of ShellExecuteA and FindExecutableA; above 32 means success.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

// The returned handle carries the result code; 0 is out of memory.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT show_command);
// result must hold MAX_PATH bytes; it receives the program (a DOS path) that
// opens file. directory is the folder for a relative file name.
HINSTANCE FindExecutableA(LPCSTR file, LPCSTR directory, LPSTR result);

namespace lumatap {

// The result code inside a ShellExecuteA / FindExecutableA handle.
inline INT_PTR shell_result(HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); }

// A command line cut into arguments by the platform's rules: blanks separate,
// double quotes group, 2n backslashes before a quote give n and the quote
// groups, 2n+1 give n and a literal quote, other backslashes are literal, and
// "" inside quotes is a literal quote.
std::vector<std::string> split_command_line(std::string_view line);

// The address of an Internet shortcut's text ([InternetShortcut] URL=...);
// nothing when the section or the key is missing. Reads at most the given text.
std::optional<std::string> internet_shortcut_url(std::string_view ini_text);

// The association's command for a file extension (".txt") or a protocol
// ("http"), as the installation's registry names it.
std::optional<std::string> association_command(std::string_view ext_or_protocol);

// True for a web address the shell hands to its protocol association:
// http:, https:, mailto: and ftp: (any case).
bool is_web_address(std::string_view text);
// The address a text typed without its scheme stands for, as the shell
// guesses it: "www.…" is http, "ftp.…" is ftp (any case); nothing otherwise.
std::optional<std::string> guessed_web_address(std::string_view text);

// Cuts the text before its last blank, the words after it dropped; a trail
// byte of a double-byte character in code page cp is never taken for the
// blank. False, text unchanged, when it holds none.
bool cut_before_last_blank(std::string& text, UINT cp);

// A command text as the pages store it, cut into the file it starts and the
// parameters after it: a first word in double quotes is the file; otherwise
// the longest run of leading words that names an existing file or folder,
// cut at blanks from the end as isExecutable cuts. When no cut names
// anything, the whole text is the file.
struct FileAndParameters {
  std::string file;
  std::string parameters;
};
FileAndParameters split_file_and_parameters(std::string_view command);

}  // namespace lumatap
