// Shared by the shell's association lookup, program start and logging.
// Internal to platform/shell.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumatap::shell {

// The absolute DOS path of file, a relative name taken inside directory when
// one is given (else the current directory).
std::optional<std::string> full_dos_path(std::string_view file, std::string_view directory);

// The extension of a path's last component, dot included and in lower case;
// empty when it has none.
std::string extension_of(std::string_view dos_path);

// A regular file we may run: executable for us, and an ELF image or a script.
bool is_native_program(const std::string& unix_path);
// .exe and .com name programs whatever their association says.
bool is_program_extension(const std::string& ext);

// The desktop's own opener, as argv before the file or address: xdg-open, or
// "gio open"; empty when neither is installed.
std::vector<std::string> desktop_handler();
// Registry commands name the desktop's opener by this program name.
bool names_desktop_handler(std::string_view program);
// A program name looked up along $PATH; absolute paths are checked as they are.
std::optional<std::string> find_in_path(std::string_view name);

// The program that an association's command starts, for FindExecutableA
// (a DOS path), or nothing when it cannot be found.
std::optional<std::string> command_program_dos(const std::string& command);

// An association's command filled in: the file (a DOS path for our own
// programs, which take DOS paths; the Unix path or the address for Unix ones)
// replaces %1 and %L inside whichever argument holds it, so a name with
// quotes or blanks stays one argument; %* becomes the parameters. Without %1
// the file is appended. argv[0] is a Unix path or a bare name.
std::optional<std::vector<std::string>> expand_command(const std::string& command,
                                                       const std::string& file_dos,
                                                       const std::string& file_unix,
                                                       const std::vector<std::string>& params);

// Starts argv detached (own session, no descriptors but the standard ones,
// stdin from /dev/null) in cwd. Returns the shell's result code.
int spawn_detached(const std::vector<std::string>& argv, const std::string& cwd_unix);

// LUMATAP_SHELL_LOG: one line per request, appended.
bool log_enabled();
void log_line(const std::string& line);
// A C-style quoted form of text for the log.
std::string quoted(std::string_view text);

}  // namespace lumatap::shell
