// Shared by the registering and the activating side of local servers, and by
// the fuzz target of their two parsers.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/guid.h"

namespace lumatap::com::local_server {

// What a running registration file holds: the socket (a file name in the
// same private folder), the token to present and the registrant's process.
struct Registration {
  std::string socket_name;
  std::string token;
  long pid = 0;
};

inline constexpr std::size_t kMaxRegistrationFile = 1024;

std::string format_registration(const Registration& r);
// Bounded; nullopt for anything but a well-formed file.
std::optional<Registration> parse_registration(std::string_view text);

// A LocalServer32 value split into program and arguments.
struct ServerCommand {
  std::string program;  // as written (DOS or Unix), without quotes
  std::vector<std::string> args;
};

inline constexpr std::size_t kMaxCommandLine = 4096;

// A quoted program ends at its closing quote. An unquoted value with blanks
// is the longest leading run of words that names an existing file, so a
// planted "C:\Program" never wins over "C:\Program Files\...\x.exe".
std::optional<ServerCommand> parse_server_command(std::string_view value,
                                                  const std::function<bool(const std::string&)>& exists);

// File names inside the private runtime folder.
std::string registration_name(REFCLSID clsid);
std::string lock_name(REFCLSID clsid);

// An exclusive lock on a file of the runtime folder, for the registration file's
// read-compare-remove steps.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

std::optional<std::string> read_small_file(const std::string& path);

// Set by the activation in the environment of a server it starts: the
// process id of the client that is waiting for it.
inline constexpr const char* kStartedForEnv = "LUMATAP_COM_STARTED_FOR";

}  // namespace lumatap::com::local_server
