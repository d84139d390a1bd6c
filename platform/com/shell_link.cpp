// The shell link class: a shortcut's parts in memory, written and read as a
// .lnk file through IPersistFile.
#include <atomic>
#include <cstring>
#include <string>

#include "base/errors.h"
#include "com/shell.h"
#include "files/files.h"
#include "shell/shelllink_format.h"
#include "text/text.h"

const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// Copies with truncation to cch - 1 bytes and the zero, as the shell does.
HRESULT copy_out(const std::string& text, LPSTR out, int cch) {
  if (!out || cch <= 0) return E_INVALIDARG;
  std::size_t n = std::min(text.size(), static_cast<std::size_t>(cch - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return S_OK;
}

HRESULT set_text(std::string& field, LPCSTR text, bool& dirty) {
  if (!text) return E_INVALIDARG;
  field = text;
  dirty = true;
  return S_OK;
}

class ShellLink final : public IShellLinkA, public IPersistFile {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellLinkA)) {
      *out = static_cast<IShellLinkA*>(this);
    } else if (IsEqualIID(riid, IID_IPersistFile) || IsEqualIID(riid, IID_IPersist)) {
      *out = static_cast<IPersistFile*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IShellLinkA
  HRESULT GetPath(LPSTR file, int cch, WIN32_FIND_DATAA*, DWORD) override {
    HRESULT hr = copy_out(link_.target, file, cch);
    if (FAILED(hr)) return hr;
    return link_.target.empty() ? S_FALSE : S_OK;
  }
  HRESULT GetIDList(PIDLIST_ABSOLUTE* pidl) override {
    if (!pidl) return E_POINTER;
    *pidl = nullptr;
    if (link_.target.empty()) return S_FALSE;
    *pidl = lumatap::shell::make_path_idlist(link_.target.c_str());
    return *pidl ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT SetIDList(PCIDLIST_ABSOLUTE pidl) override {
    const char* path = lumatap::shell::idlist_path(pidl);
    if (!path) return E_INVALIDARG;
    return SetPath(path);
  }
  HRESULT GetDescription(LPSTR name, int cch) override { return copy_out(link_.description, name, cch); }
  HRESULT SetDescription(LPCSTR name) override { return set_text(link_.description, name, dirty_); }
  HRESULT GetWorkingDirectory(LPSTR dir, int cch) override { return copy_out(link_.working_dir, dir, cch); }
  HRESULT SetWorkingDirectory(LPCSTR dir) override { return set_text(link_.working_dir, dir, dirty_); }
  HRESULT GetArguments(LPSTR args, int cch) override { return copy_out(link_.arguments, args, cch); }
  HRESULT SetArguments(LPCSTR args) override { return set_text(link_.arguments, args, dirty_); }
  HRESULT GetHotkey(WORD* hotkey) override {
    if (!hotkey) return E_POINTER;
    *hotkey = link_.hotkey;
    return S_OK;
  }
  HRESULT SetHotkey(WORD hotkey) override {
    link_.hotkey = hotkey;
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetShowCmd(int* show_cmd) override {
    if (!show_cmd) return E_POINTER;
    *show_cmd = static_cast<int>(link_.show_command);
    return S_OK;
  }
  HRESULT SetShowCmd(int show_cmd) override {
    link_.show_command = static_cast<DWORD>(show_cmd);
    dirty_ = true;
    return S_OK;
  }
  HRESULT GetIconLocation(LPSTR icon_path, int cch, int* icon) override {
    if (!icon) return E_POINTER;
    *icon = link_.icon_index;
    return copy_out(link_.icon_location, icon_path, cch);
  }
  HRESULT SetIconLocation(LPCSTR icon_path, int icon) override {
    HRESULT hr = set_text(link_.icon_location, icon_path, dirty_);
    if (SUCCEEDED(hr)) link_.icon_index = icon;
    return hr;
  }
  // Targets keep the form they are given in, so there is nothing to relate.
  HRESULT SetRelativePath(LPCSTR, DWORD) override { return E_NOTIMPL; }
  // No search for moved targets: S_OK when the target is there, else S_FALSE.
  HRESULT Resolve(HWND, DWORD) override {
    if (link_.target.empty()) return S_FALSE;
    return GetFileAttributesA(link_.target.c_str()) == INVALID_FILE_ATTRIBUTES ? S_FALSE : S_OK;
  }
  // The path is kept as given: a root-relative target stays relative to the
  // drive of the shortcut, as the program that set it meant.
  HRESULT SetPath(LPCSTR file) override { return set_text(link_.target, file, dirty_); }

  // IPersistFile
  HRESULT GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  HRESULT Load(LPCOLESTR file_name, DWORD) override {
    if (!file_name) return E_INVALIDARG;
    std::string path = lumatap::wide_to_ansi(file_name);
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    auto link = lumatap::read_shell_link(path);
    if (!link) return E_FAIL;
    link_ = *link;
    current_ = path;
    dirty_ = false;
    return S_OK;
  }
  HRESULT Save(LPCOLESTR file_name, BOOL remember) override {
    std::string path = file_name ? lumatap::wide_to_ansi(file_name) : current_;
    if (path.empty()) return E_INVALIDARG;
    lumatap::fill_target_file_info(link_);
    DWORD error = lumatap::save_shell_link(path, link_);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    if (remember || !file_name) {
      current_ = path;
      dirty_ = false;
    }
    return S_OK;
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT GetCurFile(LPOLESTR* file_name) override {
    if (!file_name) return E_POINTER;
    bool have = !current_.empty();
    std::u16string wide = have ? lumatap::ansi_to_wide(current_) : u"*.lnk";
    *file_name = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!*file_name) return E_OUTOFMEMORY;
    std::memcpy(*file_name, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
    return have ? S_OK : S_FALSE;
  }

 private:
  ~ShellLink() = default;
  std::atomic<ULONG> refs_{1};
  lumatap::ShellLinkData link_;
  std::string current_;
  bool dirty_ = false;
};

HRESULT make_link(REFIID riid, void** out) {
  auto* link = new ShellLink;
  HRESULT hr = static_cast<IShellLinkA*>(link)->QueryInterface(riid, out);
  static_cast<IShellLinkA*>(link)->Release();
  return hr;
}

lumatap::com::BuiltinClassFactory factory(make_link);
[[maybe_unused]] const bool registered = [] {
  lumatap::com::register_builtin_class(CLSID_ShellLink, &factory);
  return true;
}();

}  // namespace
