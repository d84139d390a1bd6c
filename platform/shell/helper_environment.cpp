#include "shell/helper_environment.h"

#include <glib.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace lumatap::win32 {
namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}
std::set<std::string>& ours() {
  static std::set<std::string> names;
  return names;
}

}  // namespace

void set_helper_variable(const char* name, const char* value) {
  std::lock_guard<std::mutex> guard(lock());
  if (std::getenv(name)) return;
  if (::setenv(name, value, 0) == 0) ours().insert(name);
}

char** user_program_environment() {
  std::lock_guard<std::mutex> guard(lock());
  char** env = g_get_environ();
  for (const std::string& name : ours()) env = g_environ_unsetenv(env, name.c_str());
  return env;
}

}  // namespace lumatap::win32
