// Associations: which program opens a file, from the installation's
// HKEY_CLASSES_ROOT, and FindExecutableA over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "files/paths.h"
#include "registry/registry.h"
#include "shell/detail/shell_execute_internal.h"
#include "shell/shell_execute.h"
#include "text/text.h"

namespace lumatap {
namespace shell {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Looks at the first two characters only, so "C:" and "C:x.txt" pass as well as "C:\x.txt". The
// cast keeps bytes above 0x7F inside the range isalpha accepts.
bool has_drive(std::string_view p) {
  return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

// The unnamed value of HKCR\sub_key as text, bounded.
std::optional<std::string> default_value(const std::string& sub_key) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<std::string> out;
  DWORD type = 0;
  DWORD size = 0;
  // The first query asks for type and size alone, so the buffer can be sized before the data is
  // read. A value that is missing, not text, or above 32768 bytes gives nothing.
  if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size <= 32768) {
    // The extra zero byte ends the text even when the stored value has no terminator; the strlen
    // below relies on it.
    std::string data(size + 1, '\0');
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) ==
        ERROR_SUCCESS) {
      data.resize(std::strlen(data.c_str()));
      // An empty value counts as missing, so callers never get a class name or command without
      // text.
      if (!data.empty()) out = std::move(data);
    }
  }
  RegCloseKey(key);
  return out;
}

}  // namespace

// Joins a relative name to directory before asking for the full path: "a.txt" with "C:\docs"
// becomes "C:\docs\a.txt". A name with a drive or a leading separator ignores directory.
std::optional<std::string> full_dos_path(std::string_view file, std::string_view directory) {
  // Characters no file name may hold, as the file functions refuse them too.
  for (char c : file)
    if (c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return std::nullopt;
  std::string path(file);
  bool relative = !has_drive(file) && !(file.size() >= 1 && is_separator(file[0]));
  if (relative && !directory.empty()) {
    path = std::string(directory);
    if (!is_separator(path.back())) path += '\\';
    path += file;
  }
  return dos_full_path(path);
}

// Gives the lower-case extension with its dot, taken from the last dot after the last separator:
// "C:\a.b\READ.Me.TXT" gives ".txt", "C:\a.b\readme" gives an empty string.
std::string extension_of(std::string_view dos_path) {
  size_t start = 0;
  size_t dot = std::string_view::npos;
  UINT cp = GetACP();
  for (size_t i = 0; i < dos_path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(dos_path[i]);
    // A trail byte can have the value of a backslash in some double-byte code pages, so the pair
    // is stepped over whole; otherwise half a character could pass for a separator.
    if (IsDBCSLeadByteEx(cp, c) && i + 1 < dos_path.size()) {
      ++i;
      continue;
    }
    if (is_separator(static_cast<char>(c))) {
      start = i + 1;
      // A dot in a folder name must not count for the file name, so each separator forgets it.
      dot = std::string_view::npos;
    } else if (c == '.') {
      dot = i;
    }
  }
  if (dot == std::string_view::npos || dot < start) return {};
  std::string ext(dos_path.substr(dot));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// True for a regular file that may be executed and starts with the ELF signature or "#!". The name
// and its extension play no part.
bool is_native_program(const std::string& unix_path) {
  struct stat st {};
  if (::stat(unix_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (::access(unix_path.c_str(), X_OK) != 0) return false;
  // Opened without blocking and checked again: the file may have changed since the stat.
  int fd = ::open(unix_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char magic[4] = {};
  // The type is checked on the open descriptor, so the bytes read belong to the very file that was
  // checked. A failed check gives -1, which fails both length tests below.
  ssize_t got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, magic, sizeof magic) : -1;
  ::close(fd);
  if (got >= 4 && std::memcmp(magic,
                              "\x7f"
                              "ELF",
                              4) == 0)
    return true;
  return got >= 2 && magic[0] == '#' && magic[1] == '!';
}

bool is_program_extension(const std::string& ext) { return ext == ".exe" || ext == ".com"; }

// Gives the full path of the first runnable regular file called name in the PATH folders. A name
// with a slash is accepted only as an absolute path and is not searched for.
std::optional<std::string> find_in_path(std::string_view name) {
  if (name.empty()) return std::nullopt;
  auto runnable = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string_view::npos) {
    std::string p(name);
    if (p.front() == '/' && runnable(p)) return p;
    return std::nullopt;  // relative paths with folders are not searched
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t end = dirs.find(':', pos);
    if (end == std::string_view::npos) end = dirs.size();
    std::string_view dir = dirs.substr(pos, end - pos);
    // Empty and relative PATH entries are skipped, so the result does not depend on the current
    // folder.
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate = std::string(dir) + "/" + std::string(name);
      if (runnable(candidate)) return candidate;
    }
    pos = end + 1;
  }
  return std::nullopt;
}

bool names_desktop_handler(std::string_view program) { return program == "xdg-open" || program == "gio"; }

// Gives the first words of an opener command line, the path first: xdg-open if installed, else gio
// with its verb "open". Empty when neither is found.
std::vector<std::string> desktop_handler() {
  if (auto p = find_in_path("xdg-open")) return {*p};
  if (auto p = find_in_path("gio")) return {*p, "open"};
  return {};
}

// Finds the program an association command starts and gives its DOS path, the arguments being
// dropped. A program with a drive must exist as a regular file; others go through PATH, and a path
// with no DOS form gives nothing.
std::optional<std::string> command_program_dos(const std::string& command) {
  std::vector<std::string> argv = split_command_line(command);
  if (argv.empty()) return std::nullopt;
  const std::string& program = argv[0];
  if (has_drive(program)) {
    auto unix = dos_to_unix(program);
    struct stat st {};
    if (!unix || ::stat(unix->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return dos_full_path(program);
  }
  std::optional<std::string> found;
  // Either opener name stands for whichever opener is installed, the same substitution
  // expand_command makes.
  if (names_desktop_handler(program)) {
    std::vector<std::string> handler = desktop_handler();
    if (!handler.empty()) found = handler[0];
  } else {
    found = find_in_path(program);
  }
  if (!found) return std::nullopt;
  auto dos = unix_to_dos(*found);
  if (!dos) return std::nullopt;
  return dos;
}

// Builds the argument list for an association command. The template is split before the
// placeholders are filled in, so a file such as "C:\a b.txt" stays one argument even where %1 has
// no quotes.
std::optional<std::vector<std::string>> expand_command(const std::string& command,
                                                       const std::string& file_dos,
                                                       const std::string& file_unix,
                                                       const std::vector<std::string>& params) {
  std::vector<std::string> tmpl = split_command_line(command);
  if (tmpl.empty()) return std::nullopt;
  std::vector<std::string> argv;
  const std::string& program = tmpl[0];
  bool ours = has_drive(program);
  if (ours) {
    auto unix = dos_to_unix(program);
    if (!unix) return std::nullopt;
    argv.push_back(*unix);
  } else if (names_desktop_handler(program)) {
    argv = desktop_handler();
    if (argv.empty()) return std::nullopt;
    // "gio open %1" names the opener and its verb; the verb is already in argv.
    if (program == "gio" && tmpl.size() > 1 && tmpl[1] == "open") tmpl.erase(tmpl.begin() + 1);
  } else {
    // A bare name is left as it is; spawn_detached searches PATH for a program without a slash.
    argv.push_back(program);
  }
  // Programs named by a drive path get the file as a DOS path, all others as a Unix path.
  const std::string& file = ours ? file_dos : file_unix;
  bool used_file = false;
  for (size_t t = 1; t < tmpl.size(); ++t) {
    const std::string& token = tmpl[t];
    // Standing alone, %* adds each parameter as its own argument. Inside a longer word the
    // parameters are joined with blanks into that one argument.
    if (token == "%*") {
      argv.insert(argv.end(), params.begin(), params.end());
      continue;
    }
    std::string out;
    for (size_t i = 0; i < token.size(); ++i) {
      if (token[i] != '%' || i + 1 >= token.size()) {
        out += token[i];
        continue;
      }
      char k = token[++i];
      if (k == '1' || k == 'L' || k == 'l') {
        out += file;
        used_file = true;
      } else if (k >= '2' && k <= '9') {
        // %1 is the file, so the parameters start at %2: %2 takes params[0] and %9 takes
        // params[7]. A number past the end adds nothing.
        size_t index = static_cast<size_t>(k - '2');
        if (index < params.size()) out += params[index];
      } else if (k == '*') {
        for (size_t p = 0; p < params.size(); ++p) out += (p ? " " : "") + params[p];
      } else if (k == '%') {
        out += '%';
      } else {
        // An unknown placeholder is kept as written, its percent sign included.
        out += '%';
        out += k;
      }
    }
    argv.push_back(std::move(out));
  }
  // A command that mentions neither %1 nor %L still gets the file, as its last argument.
  if (!used_file) argv.push_back(file);
  return argv;
}

}  // namespace shell

// An extension needs two lookups: ".txt" may name the class "txtfile", whose "shell\open\command"
// value is the result. A protocol name is itself the class. Names with a backslash are refused
// because they would reach into other keys.
std::optional<std::string> association_command(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.find('\\') != std::string_view::npos) return std::nullopt;
  std::string klass(name);
  if (name.front() == '.') {
    auto k = shell::default_value(klass);
    // Without a usable class name the command is looked up directly under the extension's own key.
    if (!k || k->find('\\') != std::string::npos || k->size() > 255) {
      return shell::default_value(klass + "\\shell\\open\\command");
    }
    klass = *k;
  }
  return shell::default_value(klass + "\\shell\\open\\command");
}

}  // namespace lumatap

HINSTANCE FindExecutableA(LPCSTR file, LPCSTR directory, LPSTR result) {
  using namespace lumatap;
  auto code = [](INT_PTR v) { return reinterpret_cast<HINSTANCE>(v); };
  // Cleared first, so every failure below leaves an empty string in result.
  if (result) result[0] = '\0';
  if (!file || !*file) return code(SE_ERR_FNF);
  auto dos = shell::full_dos_path(file, directory ? directory : "");
  if (!dos) return code(SE_ERR_FNF);
  PathState state;
  auto unix = dos_to_unix(*dos, state);
  // A name the mapping found missing in its listed folder needs no stat.
  if (!unix || state == PathState::Missing || state == PathState::MissingParent) return code(SE_ERR_FNF);
  struct stat st {};
  if (::stat(unix->c_str(), &st) != 0) return code(SE_ERR_FNF);

  // A folder has no extension here, so one called "x.exe" is not taken for a program but looked up
  // under "Directory".
  std::string ext = S_ISDIR(st.st_mode) ? std::string() : shell::extension_of(*dos);
  std::optional<std::string> program;
  if (shell::is_program_extension(ext)) {
    program = *dos;
  } else {
    auto command = association_command(S_ISDIR(st.st_mode) ? std::string("Directory") : ext);
    if (command) {
      program = shell::command_program_dos(*command);
      // An association whose program cannot be found ends the search; the file's own content is
      // examined only when there is no association.
      if (!program) return code(SE_ERR_NOASSOC);
    } else if (shell::is_native_program(*unix)) {
      program = *dos;
    }
  }
  if (!program) return code(SE_ERR_NOASSOC);
  if (result) {
    // A longer path is cut to MAX_PATH - 1 bytes, which leaves room for the terminator.
    size_t n = program->size() < MAX_PATH - 1 ? program->size() : MAX_PATH - 1;
    std::memcpy(result, program->data(), n);
    result[n] = '\0';
  }
  return code(42);
}
