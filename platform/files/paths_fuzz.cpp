// Page script hands the layer arbitrary path text: map it both ways and
// through the code pages. The first byte picks the code page.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/paths.h"
#include "text/locale.h"
#include "text/text.h"

namespace {
// Holds the path for the exit handler, which captures nothing. The string is constructed before
// the handler is registered, so it is destroyed only after the handler has run.
std::string& prefix_for_cleanup() {
  static std::string p;
  return p;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string prefix = [] {
    // The process id keeps fuzzing processes that run side by side from sharing a tree that one of
    // them deletes on exit.
    std::string p =
        std::filesystem::temp_directory_path() / ("lumatap-paths-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(p + "/drive_c/Dir/Sub");
    prefix_for_cleanup() = p;
    setenv("LUMATAP_PREFIX", p.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(prefix_for_cleanup()); });
    return p;
  }();
  if (size == 0) return 0;
  static const char* const locales[] = {"en_US", "ja_JP", "zh_CN", "zh_TW", "C.UTF-8"};
  static const UINT pages[] = {1252, 932, 936, 950, CP_UTF8};
  setenv("LC_ALL", locales[data[0] % 4], 1);
  lumatap::reload_locale();
  UINT cp = pages[data[0] % 5];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  if (!text.empty()) {
    int n = MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // The call above only measures. The extra element keeps the vector non-empty even when n is 0,
    // which is checked next.
    std::vector<WCHAR> wide(static_cast<std::size_t>(n) + 1);
    if (n <= 0 || MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), wide.data(), n) != n)
      abort();
    int m = WideCharToMultiByte(cp, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string back(static_cast<std::size_t>(m), '\0');
    if (m <= 0 || WideCharToMultiByte(cp, 0, wide.data(), n, back.data(), m, nullptr, nullptr) != m) abort();
  }

  // Without a zero byte find gives npos and the whole text is kept; otherwise the std::string
  // calls see the same path as the C-string calls below.
  std::string path = text.substr(0, text.find('\0'));
  // No result is a valid answer, as for an empty or network path; only a path that is returned
  // must have the drive, colon and backslash.
  if (auto full = lumatap::dos_full_path(path)) {
    if (full->size() < 3 || (*full)[1] != ':' || (*full)[2] != '\\') abort();
  }
  if (auto unix_path = lumatap::dos_to_unix(path)) {
    if (unix_path->empty() || (*unix_path)[0] != '/') abort();
    lumatap::unix_to_dos(*unix_path);
  }
  GetFileAttributesA(path.c_str());
  char buf[MAX_PATH];
  GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  GetShortPathNameA(path.c_str(), buf, sizeof buf);
  lumatap::unix_to_dos(path);
  // Upper-cases path in place, so it comes after the calls that take the input as spelt.
  CharUpperA(path.data());
  return 0;
}
