// Shared helpers of the library's tests: a private temp folder and the
// library's answers gathered through its exported functions.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "smbq32.h"

namespace smbq32::test {

class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "smbq32-XXXXXX").string();
    if (mkdtemp(templ.data())) path_ = templ;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// What the viewer shows, read the way it reads it: one 128-byte buffer.
struct Answers {
  int init = 0;
  std::string bios_vendor, bios_version, bios_release_date, board_product_name, system_serial_number;
  int major = -1, minor = -1;
  bool ketrel = false;
};

inline Answers query_library(const std::string& dump) {
  setenv("SMBQ32_DUMP", dump.c_str(), 1);
  Answers a;
  char buffer[128];
  a.init = DMIInit();
  DMIGetBIOSVendor(buffer, sizeof buffer);
  a.bios_vendor = buffer;
  DMIGetBIOSVersion(buffer, sizeof buffer);
  a.bios_version = buffer;
  DMIGetBIOSRelDate(buffer, sizeof buffer);
  a.bios_release_date = buffer;
  DMIGetDLLVersion(&a.major, &a.minor);
  a.ketrel = DMIIsKetrelMachine();
  DMIGetBsBrdProductName(buffer, sizeof buffer);
  a.board_product_name = buffer;
  DMIGetSysSerialNum(buffer, sizeof buffer);
  a.system_serial_number = buffer;
  DMIFree();
  unsetenv("SMBQ32_DUMP");
  return a;
}

}  // namespace smbq32::test
