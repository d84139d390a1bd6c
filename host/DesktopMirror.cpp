#include "DesktopMirror.h"

#include <string>

#include "registry/registry.h"
#include "shell/process.h"
#include "windows/messages.h"

void StartDesktopMirror() {
  std::string dir = "C:\\Program Files";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ, &key) ==
      ERROR_SUCCESS) {
    char buf[MAX_PATH] = "";
    DWORD type = 0, size = sizeof buf - 1;
    if (RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && buf[0])
      dir = buf;
    RegCloseKey(key);
  }
  std::string command = "\"" + dir + "\\Ketrel\\Lumatap Button Support\\lumatap-mirror\"";
  WinExec(command.c_str(), SW_HIDE);
}
