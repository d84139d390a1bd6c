// The library's answers gathered through its exported functions, shared by its tests.
#pragma once

#include <stdlib.h>

#include <string>

#include "smbq32.h"

namespace smbq32::test {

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
