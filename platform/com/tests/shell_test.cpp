// The shell link class through its interfaces, and the desktop folder's
// display names of the special folders.
#include "com/shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "shell/shelllink_format.h"
#include "temp_prefix.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace {

class Shell : public lumatap::test::TempPrefix {
 protected:
  void SetUp() override {
    TempPrefix::SetUp();
    unsetenv("LUMATAP_TEST_STRRET");
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    unsetenv("LUMATAP_TEST_STRRET");
    TempPrefix::TearDown();
  }
  IShellLinkA* new_link() {
    IShellLinkA* link = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                               IID_IShellLinkA, reinterpret_cast<void**>(&link)),
              S_OK);
    return link;
  }
  static IPersistFile* persist(IShellLinkA* link) {
    IPersistFile* file = nullptr;
    EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    return file;
  }
};

TEST_F(Shell, CreationNeedsTheRuntimeAndRefusesAggregation) {
  CoUninitialize();
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC, IID_IShellLinkA, &p),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IShellLinkA* outer = new_link();
  ASSERT_TRUE(outer);
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, outer, CLSCTX_INPROC, IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC, IID_IShellFolder, &p), E_NOINTERFACE);
  outer->Release();
}

TEST_F(Shell, InterfacesShareOneIdentity) {
  IShellLinkA* link = new_link();
  ASSERT_TRUE(link);
  IPersistFile* file = persist(link);
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  link->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
  file->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
  EXPECT_EQ(a, b);
  CLSID clsid{};
  EXPECT_EQ(file->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_ShellLink));
  a->Release();
  b->Release();
  file->Release();
  EXPECT_EQ(link->Release(), 0u);
}

TEST_F(Shell, PartsAreKeptAndCopiedOutWithTruncation) {
  IShellLinkA* link = new_link();
  ASSERT_TRUE(link);
  char buf[8];
  EXPECT_EQ(link->GetPath(buf, sizeof buf, nullptr, 0), S_FALSE);  // nothing set yet
  EXPECT_STREQ(buf, "");
  int show = 0;
  link->GetShowCmd(&show);
  EXPECT_EQ(show, SW_SHOWNORMAL);

  link->SetPath("C:\\Program Files\\App.exe");
  link->SetArguments("/SHOW_CONFIGURATION");
  link->SetIconLocation("C:\\icons.dll", 4);
  link->SetDescription("desc");
  link->SetWorkingDirectory("C:\\work");
  struct Case {
    const char* what;
    HRESULT (*get)(IShellLinkA*, LPSTR, int);
    const char* whole;
  };
  const Case cases[] = {
      {"path", [](IShellLinkA* l, LPSTR b, int n) { return l->GetPath(b, n, nullptr, SLGP_RAWPATH); },
       "C:\\Program Files\\App.exe"},
      {"arguments", [](IShellLinkA* l, LPSTR b, int n) { return l->GetArguments(b, n); },
       "/SHOW_CONFIGURATION"},
      {"description", [](IShellLinkA* l, LPSTR b, int n) { return l->GetDescription(b, n); }, "desc"},
      {"working dir", [](IShellLinkA* l, LPSTR b, int n) { return l->GetWorkingDirectory(b, n); },
       "C:\\work"},
      {"icon",
       [](IShellLinkA* l, LPSTR b, int n) {
         int index = -1;
         HRESULT hr = l->GetIconLocation(b, n, &index);
         return index == 4 ? hr : E_FAIL;
       },
       "C:\\icons.dll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char whole[MAX_PATH];
    EXPECT_EQ(c.get(link, whole, sizeof whole), S_OK);
    EXPECT_STREQ(whole, c.whole);
    char small[5];
    EXPECT_EQ(c.get(link, small, sizeof small), S_OK);
    EXPECT_EQ(std::string(small), std::string(c.whole).substr(0, 4));
    EXPECT_EQ(c.get(link, small, 0), E_INVALIDARG);
  }
  EXPECT_EQ(link->SetPath(nullptr), E_INVALIDARG);
  link->Release();
}

TEST_F(Shell, SaveAndLoadThroughPersistFile) {
  make_dirs("links");
  make_file("Program Files/App.exe");
  IShellLinkA* link = new_link();
  ASSERT_TRUE(link);
  IPersistFile* file = persist(link);
  EXPECT_EQ(file->IsDirty(), S_FALSE);
  link->SetPath("C:\\Program Files\\App.exe");
  link->SetArguments("/SHOW_CONFIGURATION");
  link->SetIconLocation("C:\\Program Files\\App.exe", 0);
  link->SetHotkey(0x0641);
  EXPECT_EQ(file->IsDirty(), S_OK);
  EXPECT_EQ(file->Save(u"C:\\links\\App.lnk", TRUE), S_OK);
  EXPECT_EQ(file->SaveCompleted(nullptr), S_OK);
  EXPECT_EQ(file->IsDirty(), S_FALSE);
  LPOLESTR cur = nullptr;
  EXPECT_EQ(file->GetCurFile(&cur), S_OK);
  EXPECT_EQ(std::u16string(cur), u"C:\\links\\App.lnk");
  CoTaskMemFree(cur);
  EXPECT_EQ(file->Save(u"C:\\no such folder\\App.lnk", TRUE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  file->Release();
  link->Release();

  // The file holds what was set, and the target's size.
  auto data = lumatap::read_shell_link("C:\\links\\App.lnk");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->target, "C:\\Program Files\\App.exe");
  EXPECT_EQ(data->file_size, 1u);

  IShellLinkA* other = new_link();
  IPersistFile* other_file = persist(other);
  EXPECT_EQ(other_file->Load(u"C:\\LINKS\\app.lnk", STGM_READ), S_OK);
  char buf[MAX_PATH];
  int index = -1;
  WORD hotkey = 0;
  other->GetArguments(buf, sizeof buf);
  EXPECT_STREQ(buf, "/SHOW_CONFIGURATION");
  other->GetIconLocation(buf, sizeof buf, &index);
  EXPECT_STREQ(buf, "C:\\Program Files\\App.exe");
  EXPECT_EQ(index, 0);
  other->GetHotkey(&hotkey);
  EXPECT_EQ(hotkey, 0x0641);
  EXPECT_EQ(other->Resolve(nullptr, SLR_NO_UI), S_OK);
  EXPECT_EQ(other_file->Load(u"C:\\links\\none.lnk", STGM_READ), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  make_file("links/bad.lnk");
  EXPECT_EQ(other_file->Load(u"C:\\links\\bad.lnk", STGM_READ), E_FAIL);
  other_file->Release();
  other->Release();
}

TEST_F(Shell, DesktopFolderNamesTheSpecialFolders) {
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  for (int csidl : {CSIDL_PROGRAMS, CSIDL_DESKTOP, CSIDL_PERSONAL, CSIDL_FAVORITES, CSIDL_STARTMENU,
                    CSIDL_COMMON_PROGRAMS, CSIDL_APPDATA, CSIDL_PROGRAM_FILES, CSIDL_WINDOWS}) {
    SCOPED_TRACE(csidl);
    LPITEMIDLIST pidl = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, csidl, &pidl), S_OK);
    STRRET name{};
    ASSERT_EQ(desktop->GetDisplayNameOf(pidl, SHGDN_NORMAL, &name), S_OK);
    ASSERT_EQ(name.uType, static_cast<UINT>(STRRET_WSTR));
    EXPECT_EQ(lumatap::wide_to_ansi(name.pOleStr), *lumatap::special_folder_dos_path(csidl));
    CoTaskMemFree(name.pOleStr);
    ILFree(pidl);
  }
  LPITEMIDLIST pidl = reinterpret_cast<LPITEMIDLIST>(1);
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, 0x7E, &pidl), E_INVALIDARG);
  EXPECT_EQ(pidl, nullptr);
  // A list that is not ours is refused, not misread.
  const BYTE foreign[] = {6, 0, 'X', 'Y', 'Z', 'W', 0, 0};
  STRRET name{};
  EXPECT_EQ(desktop->GetDisplayNameOf(reinterpret_cast<LPCITEMIDLIST>(foreign), 0, &name), E_INVALIDARG);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(desktop->BindToObject(nullptr, nullptr, IID_IShellFolder, &out), E_NOTIMPL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(desktop->Release(), 0u);
}

TEST_F(Shell, TestSwitchGivesEachReturnForm) {
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  LPITEMIDLIST pidl = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAMS, &pidl), S_OK);
  std::string want = *lumatap::special_folder_dos_path(CSIDL_PROGRAMS);
  STRRET name{};
  setenv("LUMATAP_TEST_STRRET", "offset", 1);
  ASSERT_EQ(desktop->GetDisplayNameOf(pidl, 0, &name), S_OK);
  ASSERT_EQ(name.uType, static_cast<UINT>(STRRET_OFFSET));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pidl) + name.uOffset), want);
  setenv("LUMATAP_TEST_STRRET", "cstr", 1);
  ASSERT_EQ(desktop->GetDisplayNameOf(pidl, 0, &name), S_OK);
  ASSERT_EQ(name.uType, static_cast<UINT>(STRRET_CSTR));
  EXPECT_EQ(std::string(name.cStr), want);
  setenv("LUMATAP_TEST_STRRET", "other", 1);
  ASSERT_EQ(desktop->GetDisplayNameOf(pidl, 0, &name), S_OK);
  EXPECT_EQ(name.uType, 3u);
  ILFree(pidl);
  desktop->Release();
}

TEST_F(Shell, LinkTakesAndGivesItemLists) {
  IShellLinkA* link = new_link();
  LPITEMIDLIST pidl = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAMS, &pidl), S_OK);
  EXPECT_EQ(link->SetIDList(pidl), S_OK);
  ILFree(pidl);
  char buf[MAX_PATH];
  link->GetPath(buf, sizeof buf, nullptr, 0);
  EXPECT_EQ(std::string(buf), *lumatap::special_folder_dos_path(CSIDL_PROGRAMS));
  ASSERT_EQ(link->GetIDList(&pidl), S_OK);
  EXPECT_STREQ(lumatap::shell::idlist_path(pidl), buf);
  ILFree(pidl);
  link->Release();
}

}  // namespace
