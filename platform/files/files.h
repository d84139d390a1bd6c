// Files, directories and the program's own file name, over the drive table of
// paths.h. Paths are ANSI text in the system code page.
#pragma once
#include <optional>
#include <string>

#include "base/types.h"

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

DWORD GetFileAttributesA(LPCSTR path);

// Both return the length without the zero; when the buffer is too small they
// write nothing and return the size needed, zero included.
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* file_part);

// A result that does not fit is cut to size - 1 bytes and its zero; the
// function then returns size and sets ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// No short names are made, so these give the path back once it exists.
DWORD GetShortPathNameA(LPCSTR long_path, LPSTR short_path, DWORD size);
DWORD GetLongPathNameA(LPCSTR short_path, LPSTR long_path, DWORD size);

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);

namespace lumatap {

// Module handles other than null belong to the module loader, which tells
// GetModuleFileNameA their Unix file names through this hook.
using ModulePathResolver = std::optional<std::string> (*)(HMODULE module);
void set_module_path_resolver(ModulePathResolver resolver);

// The running program's file as a DOS path.
std::string program_dos_path();

}  // namespace lumatap
