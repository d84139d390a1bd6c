// CExternalUI through IDispatch, as the pages call it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExternalUI.h"
#include "Settings.h"
#include "files/files.h"
#include "files/paths.h"
#include "prefix_fixture.h"
#include "temp_dir.h"
#include "text/text.h"
#include "windows/window.h"

namespace {

struct Call {
  HRESULT hr = E_FAIL;
  VARIANT result{};
  ~Call() { VariantClear(&result); }
  std::u16string text() const {
    return result.vt == VT_BSTR ? std::u16string(lumatap::com::bstr_view(result.bstrVal)) : u"<not text>";
  }
};

class ExternalUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", "en_US", 1);  // code page 1252
    lumatap::reload_locale();
    object = new CExternalUI;
    disp = object->GetIDispatch(FALSE);
    dialog_log = prefix.dir() + "/dialog.log";
    ::setenv("LUMATAP_FILEDIALOG_LOG", dialog_log.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("LUMATAP_FILEDIALOG_LOG");
    object->InternalRelease();
  }

  DISPID id_of(const char16_t* name, HRESULT* hr = nullptr) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT r = disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (hr) *hr = r;
    return id;
  }

  // Arguments in their natural order; they are passed last-first.
  void invoke(Call& call, const char16_t* name, std::vector<VARIANT> args = {}) {
    HRESULT hr = S_OK;
    DISPID id = id_of(name, &hr);
    if (FAILED(hr)) {
      call.hr = hr;
      for (auto& a : args) VariantClear(&a);
      return;
    }
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    VariantInit(&call.result);
    call.hr = disp->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &call.result, nullptr, nullptr);
    for (auto& a : reversed) VariantClear(&a);
  }

  static VARIANT text(const char16_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
  }
  static VARIANT number(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  }

  bridge_test::TempPrefix prefix;
  CExternalUI* object = nullptr;
  IDispatch* disp = nullptr;
  std::string dialog_log;
};

TEST_F(ExternalUITest, MethodTableInItsOrderWithNamesOfAnyCase) {
  const std::pair<const char16_t*, DISPID> names[] = {
      {u"close", 1},
      {u"Close", 1},
      {u"getModuleFilename", 2},
      {u"getModuleDirectory", 3},
      {u"getCurrentDirectory", 4},
      {u"GETMACHINETYPE", 5},
      {u"isUsePortal", 6},
      {u"shellExecute", 7},
      {u"isExecutable", 8},
      {u"messageBeep", 9},
      {u"browse", 10},
      {u"getFilename", 11},
  };
  for (const auto& [name, id] : names) {
    HRESULT hr = E_FAIL;
    EXPECT_EQ(id_of(name, &hr), id) << std::string(name, name + std::char_traits<char16_t>::length(name));
    EXPECT_EQ(hr, S_OK);
  }
  HRESULT hr = S_OK;
  id_of(u"navigate", &hr);
  EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
}

TEST_F(ExternalUITest, IdentityAndNoTypeInformation) {
  void* p = nullptr;
  ASSERT_EQ(disp->QueryInterface(IID_IExternalUI, &p), S_OK);
  EXPECT_EQ(p, static_cast<void*>(disp));
  static_cast<IUnknown*>(p)->Release();
  ASSERT_EQ(disp->QueryInterface(IID_IDispatch, &p), S_OK);
  EXPECT_EQ(p, static_cast<void*>(disp));
  static_cast<IUnknown*>(p)->Release();
  ASSERT_EQ(disp->QueryInterface(IID_IUnknown, &p), S_OK);
  static_cast<IUnknown*>(p)->Release();
  const IID other = {0x533193AD, 0x76CD, 0x11D2, {0x87, 0x77, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(disp->QueryInterface(other, &p), E_NOINTERFACE);
  UINT count = 7;
  EXPECT_EQ(disp->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  // Made by name through its run-time class, as dynamic creation allows.
  CObject* made = RUNTIME_CLASS(CExternalUI)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CExternalUI)));
  static_cast<CCmdTarget*>(made)->InternalRelease();
}

TEST_F(ExternalUITest, ClosePostsQuitWithCodeZeroAndLaterCallsStillRun) {
  Call close;
  invoke(close, u"Close");
  EXPECT_EQ(close.hr, S_OK);
  Call after;
  invoke(after, u"getFilename", {text(u"C:\\a\\b.txt")});
  EXPECT_EQ(after.hr, S_OK);
  EXPECT_EQ(after.text(), u"b");
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(ExternalUITest, GetFilenameCases) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"C:\\Program Files\\App\\app.exe", u"app"},
      {u"C:\\dir.old\\readme", u"readme"},
      {u"archive.tar.gz", u"archive.tar"},
      {u"D:file.txt", u"file"},
      {u"C:\\dir\\", u""},
      {u".profile", u""},
      {u"", u""},
  };
  for (const auto& [path, name] : cases) {
    Call c;
    invoke(c, u"getFilename", {text(path)});
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_EQ(c.text(), name);
  }
  Call number_call;
  invoke(number_call, u"getFilename", {number(42)});
  EXPECT_EQ(number_call.hr, S_OK);
  EXPECT_EQ(number_call.text(), u"42");
}

TEST_F(ExternalUITest, ArgumentCountErrorsRunNoHandler) {
  Call none;
  invoke(none, u"browse");
  EXPECT_EQ(none.hr, DISP_E_PARAMNOTOPTIONAL);
  EXPECT_FALSE(std::filesystem::exists(dialog_log)) << "a dialog was shown";
  Call extra;
  invoke(extra, u"getMachineType", {number(1)});
  EXPECT_EQ(extra.hr, DISP_E_BADPARAMCOUNT);
  Call one_of_two;
  invoke(one_of_two, u"shellExecute", {text(u"C:\\windows\\notepad.exe")});
  EXPECT_EQ(one_of_two.hr, DISP_E_PARAMNOTOPTIONAL);
}

TEST_F(ExternalUITest, SettingsThroughDispatch) {
  std::string key = std::string("HKLM\\") + kConfigureKey;
  prefix.reg({"delete", key, "/f"});
  Call type;
  invoke(type, u"getMachineType");
  EXPECT_EQ(type.text(), u"desktop");
  ASSERT_TRUE(prefix.reg({"add", key, "/v", "Machine Type", "/t", "REG_SZ", "/d", "portable4", "/f"}));
  ASSERT_TRUE(prefix.reg({"add", key, "/v", "Use Portal", "/t", "REG_DWORD", "/d", "1", "/f"}));
  Call type2;
  invoke(type2, u"getMachineType");
  EXPECT_EQ(type2.text(), u"portable4");
  Call portal;
  invoke(portal, u"isUsePortal");
  EXPECT_EQ(portal.hr, S_OK);
  EXPECT_EQ(portal.result.vt, VT_BOOL);
  EXPECT_EQ(portal.result.boolVal, VARIANT_TRUE);
}

TEST_F(ExternalUITest, ModuleAndCurrentDirectory) {
  Call file;
  invoke(file, u"getModuleFilename");
  std::string expected = lumatap::program_dos_path();
  EXPECT_EQ(file.text(), lumatap::ansi_to_wide(expected.substr(0, MAX_PATH - 1)));
  Call dir;
  invoke(dir, u"getModuleDirectory");
  EXPECT_EQ(dir.text(), lumatap::ansi_to_wide(expected.substr(0, expected.rfind('\\') + 1)));

  std::filesystem::create_directories(prefix.drive_c() + "/Work/Deep");
  const std::pair<const char*, const char16_t*> dirs[] = {
      {"C:\\", u"C:\\"}, {"C:\\Work\\Deep", u"C:\\Work\\Deep"}, {"C:\\Work\\", u"C:\\Work"}};
  for (const auto& [set, got] : dirs) {
    ASSERT_TRUE(SetCurrentDirectoryA(set));
    Call cur;
    invoke(cur, u"getCurrentDirectory");
    EXPECT_EQ(cur.text(), got);
  }
  // A directory that needs more than 260 characters gives an empty text.
  std::string deep = "C:";
  std::string unix = prefix.drive_c();
  while (deep.size() < 300) {
    deep += "\\" + std::string(40, 'd');
    unix += "/" + std::string(40, 'd');
  }
  std::filesystem::create_directories(unix);
  ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str()));
  Call long_cur;
  invoke(long_cur, u"getCurrentDirectory");
  EXPECT_EQ(long_cur.text(), u"");
  SetCurrentDirectoryA("C:\\");
}

TEST_F(ExternalUITest, ShellExecuteIsAlwaysTrueAndIsExecutableReturnsBoolean) {
  prefix.install_recorder("windows/notepad.exe");
  std::string log = prefix.dir() + "/shell.log";
  ::setenv("LUMATAP_SHELL_LOG", log.c_str(), 1);
  Call missing;
  invoke(missing, u"shellExecute", {text(u"C:\\nothing\\here.exe"), text(u"")});
  EXPECT_EQ(missing.hr, S_OK);
  EXPECT_EQ(missing.result.vt, VT_BOOL);
  EXPECT_EQ(missing.result.boolVal, VARIANT_TRUE);
  ::unsetenv("LUMATAP_SHELL_LOG");
  const std::string logged = lumatap::test::read_file(log);
  EXPECT_NE(logged.find("file=\"C:\\\\nothing\\\\here.exe\" params=\"\" dir=\"C:\\\\nothing\\\\\" result=3"),
            std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("run="), std::string::npos);

  Call yes;
  invoke(yes, u"isExecutable", {text(u"c:\\windows\\notepad.exe /p")});
  EXPECT_EQ(yes.result.vt, VT_BOOL);
  EXPECT_EQ(yes.result.boolVal, VARIANT_TRUE);
  Call no;
  invoke(no, u"isExecutable", {text(u"")});
  EXPECT_EQ(no.result.boolVal, VARIANT_FALSE);
}

TEST_F(ExternalUITest, TextThatCannotNameTheFileStartsNothing) {
  prefix.install_recorder("windows/notepad.exe");
  prefix.install_recorder("windows/x.exe");
  std::string log = prefix.dir() + "/shell.log";
  ::setenv("LUMATAP_SHELL_LOG", log.c_str(), 1);
  // An embedded zero ends the text; a character code page 1252 lacks is lost.
  const std::u16string files[] = {std::u16string(u"C:\\nothing\0C:\\windows\\notepad.exe", 33),
                                  u"C:\\windows\\\u4E2D.exe", u"C:\\windows\\x.exe\"", u"\\\\\\..\\.."};
  for (const auto& f : files) {
    VARIANT file;
    VariantInit(&file);
    file.vt = VT_BSTR;
    file.bstrVal = SysAllocStringLen(f.data(), static_cast<UINT>(f.size()));
    Call c;
    invoke(c, u"shellExecute", {file, text(u"")});
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_EQ(c.result.boolVal, VARIANT_TRUE);
  }
  Call embedded;
  invoke(embedded, u"isExecutable", {[] {
           VARIANT v;
           VariantInit(&v);
           v.vt = VT_BSTR;
           v.bstrVal = SysAllocStringLen(u"C:\\windows\0.exe", 15);
           return v;
         }()});
  EXPECT_EQ(embedded.result.boolVal, VARIANT_FALSE);  // the existing folder has no program
  ::unsetenv("LUMATAP_SHELL_LOG");
  const std::string logged = lumatap::test::read_file(log);
  EXPECT_EQ(logged.find("run="), std::string::npos) << logged;
  EXPECT_NE(logged.find("file=\"C:\\\\nothing\" "), std::string::npos) << logged;
  EXPECT_NE(logged.find("file=\"C:\\\\windows\\\\?.exe\""), std::string::npos) << logged;
}

TEST_F(ExternalUITest, MessageBeepWithoutADisplayIsNotAccepted) {
  std::string log = prefix.dir() + "/beep.log";
  ::setenv("LUMATAP_SHELL_LOG", log.c_str(), 1);
  Call beep;
  invoke(beep, u"messageBeep");
  ::unsetenv("LUMATAP_SHELL_LOG");
  EXPECT_EQ(beep.hr, S_OK);
  EXPECT_EQ(beep.result.vt, VT_BOOL);
  EXPECT_EQ(beep.result.boolVal, VARIANT_FALSE);
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "MessageBeep type=48 accepted=0");
}

}  // namespace
