// The desktop folder and the special folders' item identifier lists.
#include <cstdlib>
#include <cstring>
#include <string>

#include "com/ref_counted.h"
#include "com/shell.h"
#include "text/text.h"

namespace {

// Marks a list as ours, so a foreign list is refused rather than misread.
constexpr BYTE kTag[4] = {'L', 'M', 'T', 'P'};
constexpr std::size_t kPathAt = sizeof(USHORT) + sizeof kTag;

enum class Form { wide, offset, cstr, other };

Form test_form() {
  const char* v = std::getenv("LUMATAP_TEST_STRRET");
  if (!v) return Form::wide;
  if (std::strcmp(v, "offset") == 0) return Form::offset;
  if (std::strcmp(v, "cstr") == 0) return Form::cstr;
  if (std::strcmp(v, "other") == 0) return Form::other;
  return Form::wide;
}

class DesktopFolder final : public lumatap::com::RefCounted<IShellFolder, IID_IShellFolder> {
 public:
  HRESULT ParseDisplayName(HWND, IBindCtx*, LPWSTR, ULONG*, PIDLIST_RELATIVE* pidl, ULONG*) override {
    if (pidl) *pidl = nullptr;
    return E_NOTIMPL;
  }
  HRESULT EnumObjects(HWND, SHCONTF, IEnumIDList** list) override {
    if (list) *list = nullptr;
    return E_NOTIMPL;
  }
  HRESULT BindToObject(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** out) override { return none(out); }
  HRESULT BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void** out) override { return none(out); }
  HRESULT CompareIDs(LPARAM, PCUIDLIST_RELATIVE, PCUIDLIST_RELATIVE) override { return E_NOTIMPL; }
  HRESULT CreateViewObject(HWND, REFIID, void** out) override { return none(out); }
  HRESULT GetAttributesOf(UINT, PCUITEMID_CHILD_ARRAY, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT GetUIObjectOf(HWND, UINT, PCUITEMID_CHILD_ARRAY, REFIID, UINT*, void** out) override {
    return none(out);
  }
  HRESULT SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD* out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  HRESULT GetDisplayNameOf(PCUITEMID_CHILD pidl, SHGDNF, STRRET* name) override {
    if (!name) return E_POINTER;
    const char* path = lumatap::shell::idlist_path(pidl);
    if (!path) return E_INVALIDARG;
    switch (test_form()) {
      case Form::wide: {
        std::u16string wide = lumatap::ansi_to_wide(path);
        auto text = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
        if (!text) return E_OUTOFMEMORY;
        std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
        name->uType = STRRET_WSTR;
        name->pOleStr = text;
        return S_OK;
      }
      case Form::offset:
        name->uType = STRRET_OFFSET;
        name->uOffset = static_cast<UINT>(kPathAt);
        return S_OK;
      case Form::cstr:
        if (std::strlen(path) >= sizeof name->cStr) return E_FAIL;
        name->uType = STRRET_CSTR;
        std::strcpy(name->cStr, path);
        return S_OK;
      case Form::other:
        name->uType = 3;
        return S_OK;
    }
    return E_FAIL;
  }

 private:
  static HRESULT none(void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  ~DesktopFolder() = default;
};

}  // namespace

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  if (!folder) return E_INVALIDARG;
  *folder = new DesktopFolder;
  return S_OK;
}

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* pidl) {
  if (!pidl) return E_INVALIDARG;
  *pidl = nullptr;
  std::optional<std::string> path = lumatap::special_folder_dos_path(csidl & ~CSIDL_FLAG_MASK);
  if (!path) return E_INVALIDARG;
  *pidl = lumatap::shell::make_path_idlist(path->c_str());
  return *pidl ? S_OK : E_OUTOFMEMORY;
}

void ILFree(LPITEMIDLIST pidl) { CoTaskMemFree(pidl); }

namespace lumatap::shell {

LPITEMIDLIST make_path_idlist(const char* dos_path) {
  std::size_t n = std::strlen(dos_path);
  std::size_t item = kPathAt + n + 1;
  if (item > 0x7FFF) return nullptr;
  auto p = static_cast<BYTE*>(CoTaskMemAlloc(item + sizeof(USHORT)));
  if (!p) return nullptr;
  USHORT cb = static_cast<USHORT>(item);
  std::memcpy(p, &cb, sizeof cb);
  std::memcpy(p + sizeof cb, kTag, sizeof kTag);
  std::memcpy(p + kPathAt, dos_path, n + 1);
  std::memset(p + item, 0, sizeof(USHORT));
  return reinterpret_cast<LPITEMIDLIST>(p);
}

const char* idlist_path(LPCITEMIDLIST pidl) {
  if (!pidl) return nullptr;
  auto p = reinterpret_cast<const BYTE*>(pidl);
  USHORT cb = 0;
  std::memcpy(&cb, p, sizeof cb);
  if (cb <= kPathAt || std::memcmp(p + sizeof cb, kTag, sizeof kTag) != 0) return nullptr;
  // The path's zero must be the item's last byte.
  if (p[cb - 1] != 0 || std::memchr(p + kPathAt, 0, cb - kPathAt) != p + cb - 1) return nullptr;
  return reinterpret_cast<const char*>(p + kPathAt);
}

}  // namespace lumatap::shell
