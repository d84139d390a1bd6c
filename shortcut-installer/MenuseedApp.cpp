#include "MenuseedApp.h"

#include <cstring>
#include <string>
#include <vector>

#include "ShortcutName.h"
#include "com/shell.h"
#include "registry/registry.h"
#include "resources/resources.h"
#include "shell/desktop_entry.h"
#include "text/locale.h"
#include "text/text.h"

namespace {

constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char kAdminProgram[] = "\\Ketrel\\Lumatap Button Support\\Vantrel.exe";
constexpr char kArguments[] = "/SHOW_CONFIGURATION";
constexpr UINT IDS_MENU_ENTRY = 1013;

// A value that does not fit the buffer is no usable folder and leaves it
// empty, whatever part of it the read may have left behind.
void ReadProgramFilesDir(char (&dir)[MAX_PATH]) {
  std::memset(dir, 0, sizeof dir);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  DWORD size = sizeof dir;
  DWORD type = 0;
  LONG result =
      RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, reinterpret_cast<LPBYTE>(dir), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || !std::memchr(dir, 0, sizeof dir)) std::memset(dir, 0, sizeof dir);
}

// The Programs folder's name in whichever form the shell returned it.
std::string FolderFromStrRet(STRRET& name, LPCITEMIDLIST pidl) {
  switch (name.uType) {
    case STRRET_WSTR: {
      std::string text;
      if (name.pOleStr) {
        int size = WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, nullptr, 0, nullptr, nullptr);
        if (size > 0) {
          std::vector<char> buf(static_cast<std::size_t>(size));
          WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, buf.data(), size, nullptr, nullptr);
          text = buf.data();
        }
        CoTaskMemFree(name.pOleStr);
        name.pOleStr = nullptr;
      }
      return text;
    }
    case STRRET_OFFSET:
      return std::string(reinterpret_cast<const char*>(pidl) + name.uOffset);
    case STRRET_CSTR:
      return std::string(name.cStr, strnlen(name.cStr, sizeof name.cStr));
    default:
      return std::string();
  }
}

void SaveShortcut(IShellLinkA* link, const std::string& folder, const std::string& shortcut_name) {
  // Without a folder the name would be taken from the root of the current
  // drive, outside the Programs menu.
  if (folder.empty()) return;
  std::string file = folder + "\\" + shortcut_name + ".lnk";
  IPersistFile* persist = nullptr;
  if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) return;
  int chars = MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, nullptr, 0);
  if (chars > 0) {
    std::vector<WCHAR> wide(static_cast<std::size_t>(chars));
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide.data(), chars);
    // The desktop's menu does not read the Programs folder: the link gets an
    // entry there too.
    if (SUCCEEDED(persist->Save(wide.data(), TRUE))) lumatap::shell::publish_link_in_desktop_menu(file);
    persist->SaveCompleted(nullptr);
  }
  persist->Release();
}

}  // namespace

BEGIN_MESSAGE_MAP(CMenuseedApp, CWinApp)
END_MESSAGE_MAP()

CMenuseedApp::~CMenuseedApp() = default;

BOOL CMenuseedApp::InitInstance() {
  char program_files[MAX_PATH];
  ReadProgramFilesDir(program_files);
  std::string admin_program = std::string(program_files) + kAdminProgram;

  // Mapped for its resources only and never released: it lives as long as we do.
  HMODULE admin = LoadLibraryExA(admin_program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  char menu_entry[MAX_PATH] = {};
  if (admin) LoadStringA(admin, IDS_MENU_ENTRY, menu_entry, sizeof menu_entry);
  std::string shortcut_name = ShortcutNameFromString(menu_entry, GetACP());

  if (FAILED(CoInitialize(nullptr))) return FALSE;
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                 IID_IShellLinkA, reinterpret_cast<void**>(&link)))) {
    link->SetPath(admin_program.c_str());
    link->SetArguments(kArguments);
    link->SetIconLocation(admin_program.c_str(), 0);
    IShellFolder* desktop = nullptr;
    if (SUCCEEDED(SHGetDesktopFolder(&desktop))) {
      LPITEMIDLIST programs = nullptr;
      if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAMS, &programs))) {
        STRRET name{};
        if (SUCCEEDED(desktop->GetDisplayNameOf(programs, SHGDN_NORMAL, &name)))
          SaveShortcut(link, FolderFromStrRet(name, programs), shortcut_name);
        CoTaskMemFree(programs);
      }
      desktop->Release();
    }
    link->Release();
  }
  CoUninitialize();
  return FALSE;
}
