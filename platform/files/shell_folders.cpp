/*
 * Answers requests for well-known folders with DOS paths built from a fixed table and the user's
 * name. Both exported functions strip the flag bits from the folder number and pass it to one
 * helper, which looks up the DOS path, maps it to a Unix path and checks or creates the directory
 * there. They differ in how they choose between creating and checking, and in how they report the
 * helper's error code.
 */
#include "files/shell_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/errors.h"
#include "files/paths.h"

namespace {

// Appended to the user's folder, so it has no drive; the common one below is a full path.
constexpr const char* kStartMenu = "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
constexpr const char* kCommonStartMenu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu";

bool is_directory(const std::string& unix_path) {
  struct stat st;
  return stat(unix_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives the folder's DOS path in path (MAX_PATH bytes), making it first when asked.
DWORD folder(int csidl, bool create, bool verify, LPSTR path) {
  // From here on a failure leaves the caller an empty string, since the path is copied in only at
  // the end.
  if (!path) return ERROR_INVALID_PARAMETER;
  path[0] = '\0';
  std::optional<std::string> dos = lumatap::special_folder_dos_path(csidl);
  if (!dos) return ERROR_INVALID_PARAMETER;
  // The terminating zero needs a byte too, so with a MAX_PATH of 260 the longest path that fits
  // has 259.
  if (dos->size() >= MAX_PATH) return ERROR_FILENAME_EXCED_RANGE;
  std::optional<std::string> unix_path = lumatap::dos_to_unix(*dos);
  if (!unix_path) return ERROR_PATH_NOT_FOUND;
  if (!is_directory(*unix_path)) {
    if (create) {
      std::error_code ec;
      std::filesystem::create_directories(*unix_path, ec);
      // The directory itself decides, not ec: one that something else made in the meantime counts
      // as success, and any cause of failure gives this one code.
      if (!is_directory(*unix_path)) return ERROR_ACCESS_DENIED;
    } else if (verify) {
      return ERROR_FILE_NOT_FOUND;
    }
  }
  std::memcpy(path, dos->c_str(), dos->size() + 1);
  return ERROR_SUCCESS;
}

}  // namespace

BOOL SHGetSpecialFolderPathA(HWND, LPSTR path, int csidl, BOOL create) {
  // Creation follows the create argument alone, as a create flag inside csidl is masked off. With
  // verify true, a missing folder fails unless it is created.
  DWORD error = folder(csidl & ~CSIDL_FLAG_MASK, create != FALSE, true, path);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD flags, LPSTR path) {
  if (flags != SHGFP_TYPE_CURRENT && flags != SHGFP_TYPE_DEFAULT) return E_INVALIDARG;
  bool create = (csidl & CSIDL_FLAG_CREATE) != 0;
  // Matters only without the create flag: then a missing folder's path is still returned if
  // verification is off.
  bool verify = (csidl & CSIDL_FLAG_DONT_VERIFY) == 0;
  DWORD error = folder(csidl & ~CSIDL_FLAG_MASK, create, verify, path);
  if (error == ERROR_INVALID_PARAMETER) return E_INVALIDARG;
  return error == ERROR_SUCCESS ? S_OK : E_FAIL;
}

namespace lumatap {

std::string user_name() {
  // A slash would split the name into two path components, so such a value falls through to the
  // password database.
  if (const char* u = std::getenv("USER"); u && *u && !std::strchr(u, '/')) return u;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  return "user";
}

std::optional<std::string> special_folder_dos_path(int csidl) {
  std::string user = "C:\\users\\" + user_name();
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
      return user + "\\Desktop";
    case CSIDL_PERSONAL:
      return user + "\\Documents";
    case CSIDL_FAVORITES:
      return user + "\\Favorites";
    case CSIDL_PROFILE:
      return user;
    case CSIDL_APPDATA:
      return user + "\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA:
      return user + "\\AppData\\Local";
    case CSIDL_STARTMENU:
      return user + kStartMenu;
    case CSIDL_PROGRAMS:
      return user + kStartMenu + "\\Programs";
    case CSIDL_COMMON_STARTMENU:
      return std::string(kCommonStartMenu);
    case CSIDL_COMMON_PROGRAMS:
      return std::string(kCommonStartMenu) + "\\Programs";
    case CSIDL_COMMON_FAVORITES:
      return std::string("C:\\users\\Public\\Favorites");
    case CSIDL_COMMON_APPDATA:
      return std::string("C:\\ProgramData");
    case CSIDL_WINDOWS:
      return std::string("C:\\windows");
    case CSIDL_SYSTEM:
      return std::string("C:\\windows\\system32");
    case CSIDL_PROGRAM_FILES:
      return std::string("C:\\Program Files");
    default:
      return std::nullopt;
  }
}

}  // namespace lumatap
