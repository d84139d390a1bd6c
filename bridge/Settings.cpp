#include "Settings.h"

#include <vector>

#include "registry/registry.h"

CString ReadMachineType() {
  CString result = "desktop";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigureKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return result;
  DWORD size = 0;
  if (RegQueryValueExA(key, "Machine Type", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return result;
  }
  // One byte more that stays zero, so data without its own zero still ends.
  std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
  DWORD read = size;
  RegQueryValueExA(key, "Machine Type", nullptr, nullptr, reinterpret_cast<LPBYTE>(data.data()), &read);
  if (size > 0) result = data.data();
  RegCloseKey(key);
  return result;
}

BOOL ReadUsePortal() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigureKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  DWORD value = 0;
  DWORD size = sizeof value;
  LONG status =
      RegQueryValueExA(key, "Use Portal", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS && value != 0;
}
