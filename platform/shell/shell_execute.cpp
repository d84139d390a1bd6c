// ShellExecuteA: programs directly, documents and addresses by association,
// shortcut and Internet shortcut files by what they point at. Nothing passes
// through a command interpreter: every program gets its arguments as a list.
#include "shell/shell_execute.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "files/bounded_file.h"
#include "files/paths.h"
#include "shell/detail/shell_execute_internal.h"
#include "shell/shelllink_format.h"
#include "text/text.h"

namespace lumatap::shell {
namespace {

struct Request {
  std::string file;
  std::string params;
  std::string directory;
};

struct Outcome {
  int code = SE_ERR_FNF;
  std::vector<std::string> argv;
  std::string cwd;
};

// Links pointing at links end here instead of looping.
constexpr int kMaxLinkDepth = 8;
constexpr size_t kMaxUrlFileBytes = 64 * 1024;

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::vector<std::string> utf8_params(const std::string& params) {
  std::vector<std::string> out;
  for (const std::string& p : split_command_line(params)) out.push_back(ansi_to_utf8(p));
  return out;
}

Outcome start(std::vector<std::string> argv, const std::string& cwd) {
  Outcome o;
  o.argv = std::move(argv);
  o.cwd = cwd;
  o.code = spawn_detached(o.argv, cwd);
  return o;
}

Outcome open_address(const std::string& address, const std::string& params, const std::string& cwd) {
  std::string scheme = address.substr(0, address.find(':'));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string utf8 = ansi_to_utf8(address);
  std::vector<std::string> args = utf8_params(params);
  std::optional<std::vector<std::string>> argv;
  if (auto command = association_command(scheme)) argv = expand_command(*command, utf8, utf8, args);
  if (!argv) {
    std::vector<std::string> handler = desktop_handler();
    if (handler.empty()) return Outcome{SE_ERR_NOASSOC, {}, {}};
    handler.push_back(utf8);
    argv = std::move(handler);
  }
  return start(std::move(*argv), cwd);
}

Outcome execute(const Request& r, int depth);

Outcome open_link(const std::string& dos, const Request& r, int depth) {
  if (depth >= kMaxLinkDepth) return Outcome{SE_ERR_ACCESSDENIED, {}, {}};
  auto link = read_shell_link(dos);
  if (!link || link->target.empty()) return Outcome{SE_ERR_FNF, {}, {}};
  Request next;
  next.file = link->target;
  next.params = link->arguments;
  if (!r.params.empty()) next.params += (next.params.empty() ? "" : " ") + r.params;
  next.directory = link->working_dir.empty() ? r.directory : link->working_dir;
  return execute(next, depth + 1);
}

Outcome open_url_file(const std::string& unix, const std::string& params, const std::string& cwd) {
  std::string text;
  if (read_regular_file(unix, kMaxUrlFileBytes, text) != FileRead::ok)
    return Outcome{SE_ERR_ACCESSDENIED, {}, {}};
  auto url = internet_shortcut_url(text);
  // Only web addresses: a shortcut file must not turn into a local program.
  if (!url || !is_web_address(*url) || url->find('\0') != std::string::npos) {
    return Outcome{SE_ERR_NOASSOC, {}, {}};
  }
  return open_address(*url, params, cwd);
}

Outcome execute(const Request& r, int depth) {
  if (r.file.empty()) return Outcome{SE_ERR_FNF, {}, {}};

  std::string cwd;
  if (!r.directory.empty()) {
    auto d = dos_to_unix(r.directory);
    struct stat st {};
    if (!d || ::stat(d->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Outcome{SE_ERR_PNF, {}, {}};
    cwd = *d;
  } else if (auto d = dos_to_unix(current_dos_directory())) {
    cwd = *d;
  }

  if (is_web_address(r.file)) return open_address(r.file, r.params, cwd);

  auto dos = full_dos_path(r.file, r.directory);
  if (!dos) return Outcome{SE_ERR_FNF, {}, {}};
  auto unix = dos_to_unix(*dos);
  struct stat st {};
  if (!unix || ::stat(unix->c_str(), &st) != 0) {
    // Nothing of that name: an address typed without its scheme.
    if (auto address = guessed_web_address(r.file)) return open_address(*address, r.params, cwd);
    // A missing folder on the way is a path error, a missing last part a file error.
    std::string parent = *dos;
    size_t cut = parent.find_last_of("\\/");
    if (cut != std::string::npos && cut > 2) parent.resize(cut);
    auto p = dos_to_unix(parent);
    struct stat pst {};
    bool parent_ok = p && ::stat(p->c_str(), &pst) == 0 && S_ISDIR(pst.st_mode);
    return Outcome{parent_ok ? SE_ERR_FNF : SE_ERR_PNF, {}, {}};
  }

  std::vector<std::string> params = utf8_params(r.params);
  if (S_ISDIR(st.st_mode)) {
    std::optional<std::vector<std::string>> argv;
    if (auto command = association_command("Directory"))
      argv = expand_command(*command, ansi_to_utf8(*dos), *unix, params);
    if (!argv) {
      argv = desktop_handler();
      if (argv->empty()) return Outcome{SE_ERR_NOASSOC, {}, {}};
      argv->push_back(*unix);
    }
    return start(std::move(*argv), cwd);
  }

  std::string ext = extension_of(*dos);
  if (ext == ".lnk") return open_link(*dos, r, depth);
  if (ext == ".url") return open_url_file(*unix, r.params, cwd);

  if (is_program_extension(ext)) {
    if (!is_native_program(*unix)) return Outcome{SE_ERR_ACCESSDENIED, {}, {}};
    std::vector<std::string> argv{*unix};
    argv.insert(argv.end(), params.begin(), params.end());
    return start(std::move(argv), cwd);
  }
  if (auto command = association_command(ext)) {
    auto argv = expand_command(*command, ansi_to_utf8(*dos), *unix, params);
    if (!argv) return Outcome{SE_ERR_NOASSOC, {}, {}};
    return start(std::move(*argv), cwd);
  }
  if (is_native_program(*unix)) {
    std::vector<std::string> argv{*unix};
    argv.insert(argv.end(), params.begin(), params.end());
    return start(std::move(argv), cwd);
  }
  std::vector<std::string> handler = desktop_handler();
  if (handler.empty()) return Outcome{SE_ERR_NOASSOC, {}, {}};
  handler.push_back(*unix);
  return start(std::move(handler), cwd);
}

}  // namespace
}  // namespace lumatap::shell

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
  using namespace lumatap::shell;
  Request r;
  Outcome o;
  try {
    r.file = file ? file : "";
    r.params = parameters ? parameters : "";
    r.directory = directory ? directory : "";
    // Only opening is offered; other verbs have no commands here.
    if (operation && *operation && !iequals(operation, "open")) {
      o.code = SE_ERR_NOASSOC;
    } else {
      o = execute(r, 0);
    }
  } catch (const std::bad_alloc&) {
    o = Outcome{0, {}, {}};
  }
  if (log_enabled()) {
    std::string line = "ShellExecuteA file=" + quoted(r.file) + " params=" + quoted(r.params) +
                       " dir=" + quoted(r.directory) + " result=" + std::to_string(o.code);
    if (!o.argv.empty()) {
      line += " run=";
      for (size_t i = 0; i < o.argv.size(); ++i) {
        if (i) line += ' ';
        line += quoted(o.argv[i]);
      }
      line += " cwd=" + quoted(o.cwd);
    }
    log_line(line);
  }
  return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(o.code));
}
