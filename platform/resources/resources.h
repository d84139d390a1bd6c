// Modules and their resources: the running program's own resources (the .rsrc
// section of its file), other files loaded as data files (our ELF modules and
// real PE files), resource lookup by type, name and language, string tables
// and group icons.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/types.h"

// Resource types.
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_VERSION MAKEINTRESOURCEA(16)
#define RT_HTML MAKEINTRESOURCEA(23)
#define RT_MANIFEST MAKEINTRESOURCEA(24)
#define RT_DLGINIT MAKEINTRESOURCEA(240)

// LoadLibraryExA flags; only the data-file forms are supported.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040

// nullptr: the running program. A name: the running program or a module
// loaded as a data file whose file name (with or without folder) matches.
HMODULE GetModuleHandleA(LPCSTR module_name);
// Maps a file as a data file: its resources become readable, nothing runs.
// The path is a DOS path (C:\...) or a Unix path.
HMODULE LoadLibraryExA(LPCSTR file_name, HANDLE reserved, DWORD flags);
BOOL FreeLibrary(HMODULE module);

// A null module means the running program. Types and names are
// MAKEINTRESOURCEA ids or strings ("#123" is id 123; names ignore case).
// Language 0 picks the user's language with fallbacks; any other is exact.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource_data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Copies string id, converted to the ANSI code page, into buffer (at most
// buffer_size bytes with the zero). Returns the bytes copied without the
// zero; 0 when the string is absent or empty.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int buffer_size);
// The group icon of that id or name; a shared handle that stays valid for the
// life of the process. A null instance (stock icons) gives nullptr.
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

namespace lumatap {

// One resource's bytes, valid until its module is freed.
struct ResourceData {
  std::span<const std::uint8_t> bytes;
  LANGID language = 0;
};

// The order of the platform's language choice: exact, primary language with
// neutral sub-language, English (0x0409), then the first of available
// (available is in ascending order). Returns nullopt when available is empty.
std::optional<LANGID> choose_language(std::span<const LANGID> available, LANGID wanted);

// Lookup as FindResourceExA, with language 0 meaning the user's language.
std::optional<ResourceData> find_resource(HMODULE module, LPCSTR type, LPCSTR name, LANGID language = 0);
// The languages a resource exists in, ascending; empty when it is absent.
std::vector<LANGID> resource_languages(HMODULE module, LPCSTR type, LPCSTR name);

// A resource name as an enumeration gives it: a string (UTF-8, as stored,
// which is upper case for compiled .rc names) or, when name is empty, an id.
struct ResourceName {
  std::string name;
  WORD id = 0;
  bool operator==(const ResourceName&) const = default;
};
std::vector<ResourceName> resource_names(HMODULE module, LPCSTR type);

// The images of an icon from LoadIconA, in the order of its group.
struct IconImage {
  int width = 0;
  int height = 0;
  int bit_count = 0;
  std::vector<std::uint8_t> bytes;  // a DIB (header, colours, XOR and AND masks) or a PNG file
  bool is_png() const;
};
// nullptr for a handle that LoadIconA did not give.
const std::vector<IconImage>* icon_images(HICON icon);
// The image to draw at size x size pixels: the smallest one at least that big
// (the largest if none is), with the most colours among equals.
const IconImage* best_icon_image(HICON icon, int size);

// 32-bit pixels, rows top to bottom, bytes R, G, B, A, alpha not premultiplied.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};
// Decodes a DIB (1, 4, 8, 16, 24, 32 bits with its AND mask) or a PNG image.
bool decode_icon_image(std::span<const std::uint8_t> bytes, RgbaImage& out);

// The Unix path of a module's file (the running program's own for nullptr).
std::string module_file_path(HMODULE module);

}  // namespace lumatap
