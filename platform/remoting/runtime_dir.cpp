#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "remoting/remoting.h"

namespace lumatap::com::remoting {
namespace {

// A real folder (no link), ours, closed to everyone else.
bool ours_alone(const std::string& dir) {
  struct stat st;
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// `parent`/`name`, made here when missing. Nobody else may rename entries of
// `parent` (it is ours or root's, and others cannot write to it or it is sticky),
// so the folder found there is the one checked.
std::string claim(const std::string& parent, const std::string& name) {
  struct stat pst;
  if (parent.empty() || ::stat(parent.c_str(), &pst) != 0 || !S_ISDIR(pst.st_mode)) return {};
  if (pst.st_uid != ::getuid() && pst.st_uid != 0) return {};
  if ((pst.st_mode & 022) && !(pst.st_mode & S_ISVTX)) return {};
  std::string dir = parent + "/" + name;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return ours_alone(dir) ? dir : std::string();
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : "";
}

}  // namespace

std::string private_runtime_dir() {
  if (std::string x = env("XDG_RUNTIME_DIR"); !x.empty())
    if (std::string dir = claim(x, "lumatap"); !dir.empty()) return dir;
  std::string tmp = env("TMPDIR");
  if (std::string dir = claim(tmp.empty() ? "/tmp" : tmp, "lumatap-" + std::to_string(::getuid()));
      !dir.empty())
    return dir;
  // That name is taken by someone else: our home holds what nobody else can have made.
  std::string home = env("HOME");
  if (home.empty()) return {};
  std::string cache = home + "/.cache";
  ::mkdir(cache.c_str(), 0700);
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || !*host) std::snprintf(host, sizeof host, "local");
  return claim(cache, std::string("lumatap-runtime-") + host);
}

std::string fresh_private_dir() {
  std::string tmp = env("TMPDIR");
  std::string dir =
      (tmp.empty() ? std::string("/tmp") : tmp) + "/lumatap-" + std::to_string(::getuid()) + "-XXXXXX";
  if (!::mkdtemp(dir.data())) return {};
  return ours_alone(dir) ? dir : std::string();
}

}  // namespace lumatap::com::remoting
