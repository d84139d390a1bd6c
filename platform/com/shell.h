// The shell's objects: the shell link class (IShellLinkA with IPersistFile),
// the desktop folder (IShellFolder) and item identifier lists of the special
// folders. Paths are DOS paths in the ANSI code page.
#pragma once
#include "base/types.h"
#include "com/runtime.h"
#include "com/unknown.h"
#include "files/shell_folders.h"

// Item identifier lists. Ours hold one item: a tag and the folder's DOS path
// (ANSI, with its zero), then the two-byte zero that ends every list.
#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;  // this item's size, cb included
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PIDLIST_RELATIVE = ITEMIDLIST*;
using PCUIDLIST_RELATIVE = const ITEMIDLIST*;
using PITEMID_CHILD = ITEMIDLIST*;
using PCUITEMID_CHILD = const ITEMIDLIST*;
using PCUITEMID_CHILD_ARRAY = const PCUITEMID_CHILD*;

#define STRRET_WSTR 0x0000
#define STRRET_OFFSET 0x0001
#define STRRET_CSTR 0x0002

struct STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;  // task allocator memory, freed by the caller
    UINT uOffset;    // of ANSI text inside the item identifier list
    char cStr[MAX_PATH];
  };
};
using LPSTRRET = STRRET*;

using SHGDNF = DWORD;
#define SHGDN_NORMAL 0x0000
#define SHGDN_INFOLDER 0x0001
#define SHGDN_FOREDITING 0x1000
#define SHGDN_FORADDRESSBAR 0x4000
#define SHGDN_FORPARSING 0x8000
using SHCONTF = DWORD;
using SFGAOF = ULONG;

// IShellLinkA::GetPath flags and IShellLinkA::Resolve flags.
#define SLGP_SHORTPATH 0x0001
#define SLGP_UNCPRIORITY 0x0002
#define SLGP_RAWPATH 0x0004
#define SLR_NO_UI 0x0001
#define SLR_UPDATE 0x0004

struct WIN32_FIND_DATAA;
class IBindCtx;
class IEnumIDList;

inline constexpr IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00021401-0000-0000-C000-000000000046}. A program that names it gets the
// class registered as one of the layer's built-in classes.
extern const CLSID CLSID_ShellLink;

class IShellLinkA : public IUnknown {
 public:
  // find_data is not filled: the layer does not declare that structure.
  virtual HRESULT GetPath(LPSTR file, int cch, WIN32_FIND_DATAA* find_data, DWORD flags) = 0;
  virtual HRESULT GetIDList(PIDLIST_ABSOLUTE* pidl) = 0;
  virtual HRESULT SetIDList(PCIDLIST_ABSOLUTE pidl) = 0;
  virtual HRESULT GetDescription(LPSTR name, int cch) = 0;
  virtual HRESULT SetDescription(LPCSTR name) = 0;
  virtual HRESULT GetWorkingDirectory(LPSTR dir, int cch) = 0;
  virtual HRESULT SetWorkingDirectory(LPCSTR dir) = 0;
  virtual HRESULT GetArguments(LPSTR args, int cch) = 0;
  virtual HRESULT SetArguments(LPCSTR args) = 0;
  virtual HRESULT GetHotkey(WORD* hotkey) = 0;
  virtual HRESULT SetHotkey(WORD hotkey) = 0;
  virtual HRESULT GetShowCmd(int* show_cmd) = 0;
  virtual HRESULT SetShowCmd(int show_cmd) = 0;
  virtual HRESULT GetIconLocation(LPSTR icon_path, int cch, int* icon) = 0;
  virtual HRESULT SetIconLocation(LPCSTR icon_path, int icon) = 0;
  virtual HRESULT SetRelativePath(LPCSTR path_rel, DWORD reserved) = 0;
  virtual HRESULT Resolve(HWND owner, DWORD flags) = 0;
  virtual HRESULT SetPath(LPCSTR file) = 0;

 protected:
  ~IShellLinkA() = default;
};

// Only GetDisplayNameOf answers; the rest give E_NOTIMPL.
class IShellFolder : public IUnknown {
 public:
  virtual HRESULT ParseDisplayName(HWND owner, IBindCtx* bind, LPWSTR display_name, ULONG* eaten,
                                   PIDLIST_RELATIVE* pidl, ULONG* attributes) = 0;
  virtual HRESULT EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** list) = 0;
  virtual HRESULT BindToObject(PCUIDLIST_RELATIVE pidl, IBindCtx* bind, REFIID riid, void** out) = 0;
  virtual HRESULT BindToStorage(PCUIDLIST_RELATIVE pidl, IBindCtx* bind, REFIID riid, void** out) = 0;
  virtual HRESULT CompareIDs(LPARAM column, PCUIDLIST_RELATIVE a, PCUIDLIST_RELATIVE b) = 0;
  virtual HRESULT CreateViewObject(HWND owner, REFIID riid, void** out) = 0;
  virtual HRESULT GetAttributesOf(UINT count, PCUITEMID_CHILD_ARRAY items, SFGAOF* in_out) = 0;
  virtual HRESULT GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY items, REFIID riid,
                                UINT* reserved, void** out) = 0;
  // The folder's full DOS path for the special folders' lists, in every
  // display form, as STRRET_WSTR. With LUMATAP_TEST_STRRET=offset, cstr or
  // other in the environment it answers STRRET_OFFSET, STRRET_CSTR or an
  // unknown form (3) instead, so callers' handling of each can be tested.
  virtual HRESULT GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF flags, STRRET* name) = 0;
  virtual HRESULT SetNameOf(HWND owner, PCUITEMID_CHILD pidl, LPCWSTR name, SHGDNF flags,
                            PITEMID_CHILD* out) = 0;

 protected:
  ~IShellFolder() = default;
};
using LPSHELLFOLDER = IShellFolder*;

HRESULT SHGetDesktopFolder(IShellFolder** folder);
// The special folders of shell_folders.h (flags in csidl are ignored); the
// list is task-allocator memory, freed with ILFree or CoTaskMemFree.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* pidl);
void ILFree(LPITEMIDLIST pidl);

namespace lumatap::shell {

// A list of our form for a DOS path; nullptr when it is too long (over 32 KiB).
LPITEMIDLIST make_path_idlist(const char* dos_path);
// The DOS path a list of our form holds; nullptr for any other list.
const char* idlist_path(LPCITEMIDLIST pidl);

}  // namespace lumatap::shell
