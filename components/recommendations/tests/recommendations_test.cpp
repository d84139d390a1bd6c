// The recommendation list object as the pages reach it: created by class id
// from a registered in-process server, driven through IDispatch by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "com/com.h"
#include "files/paths.h"
#include "process.h"
#include "registry/registry.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr CLSID kClsid = {0x51271B6E, 0x8B8E, 0x11D2, {0x9D, 0x69, 0x00, 0x08, 0xC7, 0xC2, 0xF9, 0x77}};

const char kList[] =
    "# recommended\n"
    "app\tText Editor\tZ:\\usr\\bin\\editor\n"
    "web\tNews\thttps://news.example/\n"
    "web\tMaps\thttps://maps.example/\n"
    "app\tCalculator\tZ:\\usr\\bin\\calc\n"
    "web\tMail\thttps://mail.example/\n";

class RecommendationObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    dir_ = prefix_ + "/drive_c/Program Files/Ketrel/Lumatap Button Support";
    fs::create_directories(dir_);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    std::string key = "CLSID\\" + lumatap::com::guid_to_string(kClsid) + "\\InprocServer32";
    std::string dll = LUMATAP_TOVREC_DLL;
    ASSERT_EQ(
        RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, dll.c_str(), static_cast<DWORD>(dll.size())),
        ERROR_SUCCESS);
  }
  void TearDown() override {
    if (obj_) obj_->Release();
    CoUninitialize();
  }
  void write_list(const std::string& content) {
    std::ofstream(dir_ + "/recommended.txt", std::ios::binary) << content;
  }
  IDispatch* create() {
    EXPECT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&obj_)),
              S_OK);
    return obj_;
  }
  DISPID id(const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID d = DISPID_UNKNOWN;
    EXPECT_EQ(obj_->GetIDsOfNames(IID_NULL, names, 1, 0, &d), S_OK) << "no member";
    return d;
  }
  VARIANT get(const char16_t* name) {
    VARIANT r;
    VariantInit(&r);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(obj_->Invoke(id(name), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr), S_OK);
    return r;
  }
  std::u16string text(const char16_t* name) {
    VARIANT r = get(name);
    EXPECT_EQ(r.vt, VT_BSTR);
    std::u16string s(lumatap::com::bstr_view(r.vt == VT_BSTR ? r.bstrVal : nullptr));
    VariantClear(&r);
    return s;
  }
  bool initialized() {
    VARIANT r = get(u"Initialized");
    EXPECT_EQ(r.vt, VT_BOOL);
    return r.vt == VT_BOOL && r.boolVal == VARIANT_TRUE;
  }
  void set_type(const char16_t* type) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(type);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p = {&v, &put, 1, 1};
    EXPECT_EQ(
        obj_->Invoke(id(u"buttontype"), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr),
        S_OK);
    VariantClear(&v);
  }
  void next() {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    EXPECT_EQ(
        obj_->Invoke(id(u"GetNextEntry"), IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        S_OK);
  }
  // What ChooseRecSite.htm does on load: (title, path) in cursor order.
  std::vector<std::pair<std::u16string, std::u16string>> walk(const char16_t* type) {
    set_type(type);
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (int guard = 0; initialized() && guard < 1000; ++guard) {
      out.emplace_back(text(u"Title"), text(u"Path"));
      next();
    }
    return out;
  }

  lumatap::test::TempDir prefix_dir_{"tovrec"};
  std::string prefix_ = prefix_dir_.path().string();
  std::string dir_;
  IDispatch* obj_ = nullptr;
};

using Rows = std::vector<std::pair<std::u16string, std::u16string>>;

TEST_F(RecommendationObject, ButtonTypePlacesTheCursorOnItsKind) {
  write_list(kList);
  create();
  EXPECT_FALSE(initialized()) << "no kind chosen yet";
  EXPECT_EQ(text(u"Title"), u"");
  EXPECT_EQ(walk(u"web"), (Rows{{u"News", u"https://news.example/"},
                                {u"Maps", u"https://maps.example/"},
                                {u"Mail", u"https://mail.example/"}}));
  EXPECT_EQ(text(u"Title"), u"") << "past the end";
  EXPECT_EQ(text(u"Path"), u"");
  next();  // beyond the end stays there
  EXPECT_FALSE(initialized());
  EXPECT_EQ(walk(u"app"),
            (Rows{{u"Text Editor", u"Z:\\usr\\bin\\editor"}, {u"Calculator", u"Z:\\usr\\bin\\calc"}}));
  EXPECT_EQ(text(u"ButtonType"), u"app");
  // Writing the type again starts over, also in the middle of a walk.
  set_type(u"web");
  next();
  set_type(u"web");
  EXPECT_EQ(text(u"Title"), u"News");
}

TEST_F(RecommendationObject, UnusableListsGiveNoEntries) {
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    const char16_t* type;
  } cases[] = {
      {"missing file", nullptr, u"web"},
      {"empty file", "", u"web"},
      {"damaged line", "web\tNews\thttps://news.example/\nweb\tbroken\n", u"web"},
      {"binary data",
       "\x7f"
       "ELF\x02\x01\x01\0\0\0",
       u"app"},
      {"kind not in the list", "web\tNews\thttps://news.example/\n", u"app"},
      {"unknown button type", kList, u"games"},
  };
  create();
  for (const Case& c : cases) {
    fs::remove(dir_ + "/recommended.txt");
    if (c.content) write_list(c.content);
    set_type(c.type);
    EXPECT_FALSE(initialized()) << c.name;
    EXPECT_EQ(text(u"Title"), u"") << c.name;
    next();
    EXPECT_FALSE(initialized()) << c.name;
  }
}

TEST_F(RecommendationObject, ReadOnlyMembersAndMethodShape) {
  write_list(kList);
  create();
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"x");
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS p = {&v, &put, 1, 1};
  for (const char16_t* name : {u"Title", u"Path", u"Initialized"})
    EXPECT_NE(obj_->Invoke(id(name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&v);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Reset")};
  DISPID d;
  EXPECT_EQ(obj_->GetIDsOfNames(IID_NULL, names, 1, 0, &d), DISP_E_UNKNOWNNAME);
}

// The list setup installs: a dozen websites, written afresh, and the programs
// the desktop mirror put in last time, kept until it runs again.
TEST_F(RecommendationObject, SetupInstallsTheWebsitesAndKeepsTheMirroredPrograms) {
  const char* build = std::getenv("LUMATAP_BINARY_DIR");
  ASSERT_NE(build, nullptr);
  write_list("# old\nweb\tGone\thttps://gone.example/\napp\tTexteditor\tC:\\Programs\\Texteditor.lnk\n");
  lumatap::test::Output setup =
      lumatap::test::run({LUMATAP_SETUP_HOOK}, {.env = {"LUMATAP_BUILD_DIR=" + std::string(build)}});
  ASSERT_EQ(setup.exit_code, 0) << setup.out << setup.err;
  ASSERT_TRUE(fs::exists(dir_ + "/recommended.txt"));
  create();
  Rows web = walk(u"web");
  EXPECT_EQ(web.size(), 12u);
  for (const auto& [title, path] : web) EXPECT_EQ(path.rfind(u"https://", 0), 0u);
  EXPECT_EQ(walk(u"app"), (Rows{{u"Texteditor", u"C:\\Programs\\Texteditor.lnk"}}));
}

}  // namespace
