// The exported functions: one loaded state, filled by DMIInit and dropped by
// DMIFree, that every query answers from.
#include "smbq32.h"

#include <cstdlib>

#include "present.h"
#include "smbios_decoder.h"
#include "smbios_reader.h"

#define SMBQ32_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr smbq32::Version kOwnVersion{1, 10};

struct State {
  smbq32::MachineInfo info;
  smbq32::Version version = kOwnVersion;
};

// Before DMIInit and after DMIFree this is the empty state, so stray queries
// answer with empty texts rather than stale ones.
State g_state;

std::optional<smbq32::MachineInfo> load() {
  auto raw = smbq32::read_smbios();
  if (!raw) return std::nullopt;
  return raw->is_dump ? smbq32::decode_dump(raw->entry_point)
                      : smbq32::decode_split(raw->entry_point, raw->table);
}

}  // namespace

SMBQ32_EXPORT int DMIInit(void) {
  g_state = State{};
  g_state.version = smbq32::parse_version(std::getenv("SMBQ32_VERSION"), kOwnVersion);
  auto info = load();
  if (!info) return 0;
  g_state.info = std::move(*info);
  return 1;
}

SMBQ32_EXPORT int DMIGetBIOSVendor(char* buf, int size) {
  return smbq32::copy_text(buf, size, g_state.info.bios_vendor);
}

SMBQ32_EXPORT int DMIGetBIOSVersion(char* buf, int size) {
  return smbq32::copy_text(buf, size, g_state.info.bios_version);
}

SMBQ32_EXPORT int DMIGetBIOSRelDate(char* buf, int size) {
  return smbq32::copy_text(buf, size, g_state.info.bios_release_date);
}

SMBQ32_EXPORT bool DMIGetDLLVersion(int* major, int* minor) {
  if (major) *major = g_state.version.major;
  if (minor) *minor = g_state.version.minor;
  return true;
}

SMBQ32_EXPORT bool DMIIsKetrelMachine(void) {
  return smbq32::is_ketrel_manufacturer(g_state.info.system_manufacturer);
}

SMBQ32_EXPORT int DMIGetBsBrdProductName(char* buf, int size) {
  return smbq32::copy_text(buf, size, g_state.info.board_product_name);
}

SMBQ32_EXPORT int DMIGetSysSerialNum(char* buf, int size) {
  return smbq32::copy_text(buf, size, g_state.info.system_serial_number);
}

SMBQ32_EXPORT void DMIFree(void) { g_state = State{}; }
