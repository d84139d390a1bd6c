// The shell's special folders, all inside the installation's drive C:.
#pragma once
#include <optional>
#include <string>

#include "base/types.h"

// Same spelling as the component runtime's own header, so either may come first.
#ifndef LUMATAP_HR
#define LUMATAP_HR(v) (static_cast<HRESULT>(static_cast<ULONG>(v)))
#endif
#ifndef S_OK
#define S_OK LUMATAP_HR(0x00000000)
#endif
#ifndef E_FAIL
#define E_FAIL LUMATAP_HR(0x80004005)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG LUMATAP_HR(0x80070057)
#endif

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTMENU 0x000B
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_FAVORITES 0x001F
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// path must hold MAX_PATH bytes. A folder that does not exist is a failure
// unless create is set, in which case it is made.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);

namespace lumatap {

// The DOS path of a special folder (CSIDL value without flags), whether it
// exists or not; nothing for a folder the layer does not know.
std::optional<std::string> special_folder_dos_path(int csidl);

// The user folder's name: $USER, else the account name.
std::string user_name();

}  // namespace lumatap
