// The namespace tree view control as the page bridge drives it: created by
// class id from its registered in-process server, parameters written as the
// text of <param>s, members by name through IDispatch, events to a sink.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/events.h"
#include "com/com.h"
#include "files/paths.h"
#include "files/shell_folders.h"
#include "registry/registry.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr CLSID kClsid = {0x51E93EB2, 0x5D46, 0x11D2, {0x8D, 0x96, 0x00, 0x08, 0xC7, 0xC2, 0x01, 0xD8}};

class RecordingSink final : public IBridgeEventSink {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IBridgeEventSink) {
      *out = static_cast<IBridgeEventSink*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Fire(LPCOLESTR name, const VARIANT*, UINT count) override {
    EXPECT_EQ(count, 0u);
    events.emplace_back(name);
    return S_OK;
  }
  std::vector<std::u16string> take() { return std::exchange(events, {}); }
  std::vector<std::u16string> events;
  ULONG refs = 1;
};

using Events = std::vector<std::u16string>;

class ShellTreeObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    std::string key = "CLSID\\" + lumatap::com::guid_to_string(kClsid) + "\\InprocServer32";
    std::string dll = LUMATAP_SHELLTREE_DLL;
    ASSERT_EQ(
        RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, dll.c_str(), static_cast<DWORD>(dll.size())),
        ERROR_SUCCESS);
    // The user's and the shared Favorites; News is in both.
    file(CSIDL_FAVORITES, "Wikipedia.url");
    file(CSIDL_FAVORITES, "News/BBC News.url");
    file(CSIDL_FAVORITES, "notes.txt");
    file(CSIDL_COMMON_FAVORITES, "OpenStreetMap.url");
    file(CSIDL_COMMON_FAVORITES, "news/Weather.url");
    file(CSIDL_COMMON_FAVORITES, "Shared/Gutenberg.url");
  }
  void TearDown() override {
    if (obj_) {
      set_sink(nullptr);
      obj_->Release();
    }
    EXPECT_EQ(sink_.refs, 1u) << "the object let go of its sink";
    CoUninitialize();
  }

  static std::string dos(int csidl, const std::string& rel = "") {
    std::string d = lumatap::special_folder_dos_path(csidl).value_or("");
    for (char c : rel) d += c == '/' ? '\\' : c;
    return d;
  }
  static std::string in(int csidl, const std::string& rel) {
    std::string r = rel;
    for (char& c : r)
      if (c == '/') c = '\\';
    return dos(csidl) + "\\" + r;
  }
  static void file(int csidl, const std::string& rel) {
    auto unix_dir = lumatap::dos_to_unix(dos(csidl));
    ASSERT_TRUE(unix_dir.has_value());
    fs::path p = fs::path(*unix_dir) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "[InternetShortcut]\r\nURL=https://example.org/\r\n";
  }

  // What the bridge does for an element: create, the <param>s as text, then the sink.
  void create(const std::vector<std::pair<const char16_t*, const char16_t*>>& params) {
    ASSERT_EQ(CoCreateInstance(kClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&obj_)),
              S_OK);
    for (auto [name, value] : params) put(name, value);
    set_sink(&sink_);
  }
  void set_sink(IBridgeEventSink* sink) {
    IBridgeEventSource* source = nullptr;
    ASSERT_EQ(obj_->QueryInterface(IID_IBridgeEventSource, reinterpret_cast<void**>(&source)), S_OK);
    source->SetEventSink(sink);
    source->Release();
  }
  DISPID id(const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID d = DISPID_UNKNOWN;
    EXPECT_EQ(obj_->GetIDsOfNames(IID_NULL, names, 1, 0, &d), S_OK) << "no member";
    return d;
  }
  void put(const char16_t* name, const char16_t* value) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS p = {&v, &put, 1, 1};
    EXPECT_EQ(obj_->Invoke(id(name), IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr), S_OK)
        << "put";
    VariantClear(&v);
  }
  VARIANT call(const char16_t* name, WORD flags, const char16_t* arg = nullptr) {
    VARIANT r, a;
    VariantInit(&r);
    a.vt = VT_BSTR;
    a.bstrVal = arg ? SysAllocString(arg) : nullptr;
    DISPPARAMS p = {arg ? &a : nullptr, nullptr, arg ? 1u : 0u, 0};
    EXPECT_EQ(obj_->Invoke(id(name), IID_NULL, 0, flags, &p, &r, nullptr, nullptr), S_OK);
    if (arg) VariantClear(&a);
    return r;
  }
  std::string text(const char16_t* name, const char16_t* arg = nullptr) {
    VARIANT r = call(name, arg ? DISPATCH_METHOD : DISPATCH_PROPERTYGET, arg);
    EXPECT_EQ(r.vt, VT_BSTR);
    std::string s = lumatap::com::bstr_to_ansi(r.vt == VT_BSTR ? r.bstrVal : nullptr);
    VariantClear(&r);
    return s;
  }
  bool yes(const char16_t* name) { return flag(call(name, DISPATCH_METHOD)); }
  bool yes(const char16_t* name, const std::string& arg) {
    std::u16string a(arg.begin(), arg.end());
    return flag(call(name, DISPATCH_METHOD, a.c_str()));
  }
  static bool flag(VARIANT r) {
    EXPECT_EQ(r.vt, VT_BOOL);
    return r.vt == VT_BOOL && r.boolVal == VARIANT_TRUE;
  }
  std::string rows(const std::string& key) {
    std::u16string k(key.begin(), key.end());
    VARIANT r = call(u"Rows", DISPATCH_METHOD, k.c_str());
    std::string s = lumatap::com::bstr_to_ansi(r.bstrVal);
    VariantClear(&r);
    return s;
  }
  void show() {
    VARIANT r = call(u"Show", DISPATCH_METHOD);
    VariantClear(&r);
  }

  lumatap::test::TempDir dir_{"shelltree"};
  std::string prefix_ = dir_.path().string();
  IDispatch* obj_ = nullptr;
  RecordingSink sink_;
};

// ChooseFavorites.htm's tree.
const std::vector<std::pair<const char16_t*, const char16_t*>> kFavorites = {
    {u"_cx", u"10583"},         {u"_cy", u"4048"},   {u"Appearance", u"1"},  {u"BorderStyle", u"0"},
    {u"Enabled", u"-1"},        {u"TabStop", u"-1"}, {u"PrimaryRoot", u"6"}, {u"SecondaryRoot", u"31"},
    {u"MergeSecondary", u"-1"}, {u"NoRoot", u"-1"}};

TEST_F(ShellTreeObject, ReadyOnceItsParametersAreIn) {
  create(kFavorites);
  EXPECT_EQ(sink_.take(), Events{u"OnCreated"});
  set_sink(&sink_);  // a second sink is no second creation
  EXPECT_TRUE(sink_.take().empty());
  VARIANT cx = call(u"_cx", DISPATCH_PROPERTYGET);
  EXPECT_EQ(cx.vt, VT_I4);
  EXPECT_EQ(cx.lVal, 10583);
  VARIANT merge = call(u"mergesecondary", DISPATCH_PROPERTYGET);
  EXPECT_EQ(merge.lVal, -1);
  // Nothing is listed until Show.
  EXPECT_EQ(rows(""), "");
  EXPECT_EQ(text(u"SelectedText"), "");
  EXPECT_EQ(text(u"SelectedPath"), "");
  EXPECT_FALSE(yes(u"SelectedIsFolder"));
  VARIANT r = call(u"BridgeRenderer", DISPATCH_PROPERTYGET);
  EXPECT_GT(SysStringLen(r.bstrVal), 100u) << "the drawing script";
  VariantClear(&r);
}

TEST_F(ShellTreeObject, RootsMergeAndNoRoot) {
  struct Case {
    const char* name;
    const char16_t* merge;
    const char16_t* no_root;
    std::string top;
  } cases[] = {
      {"merged, no root node", u"-1", u"-1",
       "folder\tNews\t" + in(6, "News") + "\n" + "folder\tShared\t" + in(31, "Shared") + "\n" +
           "file\tnotes.txt\t" + in(6, "notes.txt") + "\n" + "file\tOpenStreetMap\t" +
           in(31, "OpenStreetMap.url") + "\n" + "file\tWikipedia\t" + in(6, "Wikipedia.url") + "\n"},
      {"not merged", u"0", u"-1",
       "folder\tNews\t" + in(6, "News") + "\n" + "file\tnotes.txt\t" + in(6, "notes.txt") + "\n" +
           "file\tWikipedia\t" + in(6, "Wikipedia.url") + "\n"},
      {"root node", u"-1", u"0", "folder\tFavorites\t" + dos(6) + "\n"},
  };
  for (const Case& c : cases) {
    if (obj_) {
      set_sink(nullptr);
      obj_->Release();
      obj_ = nullptr;
    }
    auto params = kFavorites;
    params.push_back({u"MergeSecondary", c.merge});
    params.push_back({u"NoRoot", c.no_root});
    create(params);
    show();
    EXPECT_EQ(rows(""), c.top) << c.name;
  }
  // Below the root node: both roots' contents; below a merged folder: both folders'.
  EXPECT_EQ(rows(dos(6)).substr(0, 13 + in(6, "News").size()), "folder\tNews\t" + in(6, "News") + "\n");
  EXPECT_EQ(rows(in(6, "News")), "file\tBBC News\t" + in(6, "News/BBC News.url") + "\n" + "file\tWeather\t" +
                                     in(31, "news/Weather.url") + "\n");
  EXPECT_EQ(rows("C:\\not\\listed"), "") << "only listed folders open";
  EXPECT_EQ(rows(in(6, "notes.txt")), "") << "a document has no children";
}

TEST_F(ShellTreeObject, SelectionAndItsEvents) {
  create(kFavorites);
  show();
  EXPECT_EQ(sink_.take(), (Events{u"OnCreated", u"OnRefresh"}));
  rows("");
  const std::string wiki = in(6, "Wikipedia.url");
  EXPECT_TRUE(yes(u"Click", wiki));
  EXPECT_EQ(sink_.take(), (Events{u"OnSelChanged", u"OnClick"}));
  EXPECT_EQ(text(u"SelectedText"), "Wikipedia");
  EXPECT_EQ(text(u"SelectedPath"), wiki);
  EXPECT_FALSE(yes(u"SelectedIsFolder"));
  EXPECT_TRUE(yes(u"Click", wiki));
  EXPECT_EQ(sink_.take(), Events{u"OnClick"}) << "the same item again: a click, no change";

  // Keys ignore case, as paths do; a merged folder reports the primary's path.
  std::string news = in(6, "News");
  std::string upper = news;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(yes(u"Select", upper));
  EXPECT_EQ(sink_.take(), Events{u"OnSelChanged"});
  EXPECT_TRUE(yes(u"SelectedIsFolder"));
  EXPECT_EQ(text(u"SelectedText"), "News");
  EXPECT_EQ(text(u"SelectedPath"), news);

  // Unlisted items cannot be chosen; the selection stays.
  for (const std::string& bad :
       {std::string("C:\\elsewhere\\x.url"), in(6, "News/BBC News.url"), std::string()})
    EXPECT_FALSE(yes(u"Select", bad)) << bad;
  EXPECT_TRUE(sink_.take().empty());
  EXPECT_EQ(text(u"SelectedPath"), news);

  // A second Show reads afresh and keeps the selection.
  file(CSIDL_FAVORITES, "Added.url");
  show();
  EXPECT_EQ(sink_.take(), Events{u"OnRefresh"});
  EXPECT_NE(rows("").find("file\tAdded\t" + in(6, "Added.url") + "\n"), std::string::npos);
  EXPECT_EQ(text(u"SelectedText"), "News");
  rows(news);
  EXPECT_TRUE(yes(u"Click", in(31, "news/Weather.url")));
  EXPECT_EQ(text(u"SelectedPath"), in(31, "news/Weather.url"));
}

}  // namespace
