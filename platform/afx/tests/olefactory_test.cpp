// COleObjectFactory: the six class entries with their only-when-absent and
// always rules, the stop at the first entry that fails, and creation of the
// runtime class through IClassFactory.
#include "afx/olefactory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "afx/afx_ole.h"
#include "com/local_server_internal.h"
#include "files/files.h"
#include "registry/registry.h"
#include "temp_dir.h"

namespace {

int live_objects = 0;

class CFactoryTestObject : public CCmdTarget {
  DECLARE_DYNCREATE(CFactoryTestObject)
  DECLARE_OLECREATE(CFactoryTestObject)

 public:
  CFactoryTestObject() {
    EnableAutomation();
    ++live_objects;
  }
  ~CFactoryTestObject() override { --live_objects; }
};

IMPLEMENT_DYNCREATE(CFactoryTestObject, CCmdTarget)
// {0B7E9D55-1C2A-4E33-8F10-6A5B4C3D2E1F}
IMPLEMENT_OLECREATE(CFactoryTestObject, "LumatapTest.FactoryObject", 0x0b7e9d55, 0x1c2a, 0x4e33, 0x8f, 0x10,
                    0x6a, 0x5b, 0x4c, 0x3d, 0x2e, 0x1f)

const char* kClsidKey = "CLSID\\{0B7E9D55-1C2A-4E33-8F10-6A5B4C3D2E1F}";

std::string value_of(const std::string& key) {
  char buf[1024];
  LONG size = sizeof buf;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buf, &size) != ERROR_SUCCESS) return "<absent>";
  return std::string(buf);
}

void set(const std::string& key, const std::string& value) {
  ASSERT_EQ(
      RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.size())),
      ERROR_SUCCESS);
}

std::string program_short_path() {
  char module[MAX_PATH], short_path[MAX_PATH];
  GetModuleFileNameA(nullptr, module, sizeof module);
  GetShortPathNameA(module, short_path, sizeof short_path);
  return short_path;
}

class OleFactoryRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMATAP_PREFIX", prefix_.path().c_str(), 1);
    // Whatever an earlier case of this program left.
    CFactoryTestObject::factory.UpdateRegistry(FALSE);
  }
  lumatap::test::TempDir prefix_{"olef"};
};

TEST_F(OleFactoryRegistry, WritesTheSixEntriesOfTheClass) {
  ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll());
  EXPECT_EQ(value_of("LumatapTest.FactoryObject"), "LumatapTest.FactoryObject");
  EXPECT_EQ(value_of("LumatapTest.FactoryObject\\CLSID"), "{0B7E9D55-1C2A-4E33-8F10-6A5B4C3D2E1F}");
  EXPECT_EQ(value_of(kClsidKey), "LumatapTest.FactoryObject");
  EXPECT_EQ(value_of(std::string(kClsidKey) + "\\ProgID"), "LumatapTest.FactoryObject");
  EXPECT_EQ(value_of(std::string(kClsidKey) + "\\InprocHandler32"), "ole32.dll");
  EXPECT_EQ(value_of(std::string(kClsidKey) + "\\LocalServer32"), program_short_path());
  EXPECT_NE(program_short_path().find(":\\"), std::string::npos);  // a DOS path, no arguments
}

TEST_F(OleFactoryRegistry, KeepsTheTwoNamesAndRewritesTheFourOthers) {
  set("LumatapTest.FactoryObject", "A name of the user's");
  set(kClsidKey, "Another name");
  set("LumatapTest.FactoryObject\\CLSID", "{00000000-0000-0000-0000-000000000000}");
  set(std::string(kClsidKey) + "\\ProgID", "Old.ProgID");
  set(std::string(kClsidKey) + "\\InprocHandler32", "other.dll");
  set(std::string(kClsidKey) + "\\LocalServer32", "C:\\Old Place\\moved.exe");  // the program has moved
  ASSERT_TRUE(COleObjectFactory::UpdateRegistryAll());
  EXPECT_EQ(value_of("LumatapTest.FactoryObject"), "A name of the user's");
  EXPECT_EQ(value_of(kClsidKey), "Another name");
  EXPECT_EQ(value_of("LumatapTest.FactoryObject\\CLSID"), "{0B7E9D55-1C2A-4E33-8F10-6A5B4C3D2E1F}");
  EXPECT_EQ(value_of(std::string(kClsidKey) + "\\ProgID"), "LumatapTest.FactoryObject");
  EXPECT_EQ(value_of(std::string(kClsidKey) + "\\InprocHandler32"), "ole32.dll");
  EXPECT_EQ(value_of(std::string(kClsidKey) + "\\LocalServer32"), program_short_path());
}

// A path with blanks is quoted, so the reader needs no file to split it.
TEST(OleFactoryEntries, LocalServerPathSplitsWithoutProbingForFiles) {
  const struct {
    const char* path;
    const char* value;
  } cases[] = {
      {"C:\\p.exe", "C:\\p.exe"},
      {"C:\\Program Files\\Ketrel\\brisklet.exe", "\"C:\\Program Files\\Ketrel\\brisklet.exe\""},
      {"Z:\\home\\a b\\tab\there.exe", "\"Z:\\home\\a b\\tab\there.exe\""},
  };
  for (const auto& c : cases) {
    auto entries = lumatap::afx::class_registry_entries("P.Id", CFactoryTestObject::guid, c.path);
    ASSERT_NE(entries.back().key.find("LocalServer32"), std::string::npos);
    EXPECT_EQ(entries.back().value, c.value);
    auto command =
        lumatap::com::local_server::parse_server_command(entries.back().value, [](const std::string& p) {
          ADD_FAILURE() << "probed " << p;
          return false;
        });
    ASSERT_TRUE(command) << c.value;
    EXPECT_EQ(command->program, c.path);
    EXPECT_TRUE(command->args.empty()) << c.value;
  }
}

TEST(OleFactoryEntries, StopsAtTheFirstEntryThatCannotBeWritten) {
  auto entries = lumatap::afx::class_registry_entries("P.Id", CFactoryTestObject::guid, "C:\\p.exe");
  ASSERT_EQ(entries.size(), 6u);
  for (std::size_t failing = 0; failing < entries.size(); ++failing) {
    std::vector<std::string> tried;
    bool ok = lumatap::afx::write_class_registry_entries(
        entries, [](const std::string&) { return false; },
        [&](const std::string& key, const std::string&) {
          tried.push_back(key);
          return tried.size() != failing + 1;
        });
    EXPECT_FALSE(ok);
    ASSERT_EQ(tried.size(), failing + 1) << "failing entry " << failing;
    EXPECT_EQ(tried.back(), entries[failing].key);
  }
}

TEST(OleFactoryEntries, AnEntryKeptWhenPresentIsNotWrittenAndDoesNotStopTheRest) {
  auto entries = lumatap::afx::class_registry_entries("P.Id", CFactoryTestObject::guid, "C:\\p.exe");
  std::vector<std::string> written;
  EXPECT_TRUE(lumatap::afx::write_class_registry_entries(
      entries, [](const std::string&) { return true; },
      [&](const std::string& key, const std::string&) {
        written.push_back(key);
        return true;
      }));
  EXPECT_EQ(written, (std::vector<std::string>{"P.Id\\CLSID", std::string(kClsidKey) + "\\ProgID",
                                               std::string(kClsidKey) + "\\InprocHandler32",
                                               std::string(kClsidKey) + "\\LocalServer32"}));
}

TEST(OleFactoryCreation, CreatesTheRuntimeClassAndHandsOutItsDispatch) {
  IClassFactory* cf = nullptr;
  ASSERT_EQ(
      CFactoryTestObject::factory.ExternalQueryInterface(&IID_IClassFactory, reinterpret_cast<void**>(&cf)),
      S_OK);
  IDispatch* d = nullptr;
  ASSERT_EQ(cf->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
  EXPECT_EQ(live_objects, 1);
  EXPECT_NE(CCmdTarget::FromIDispatch(d), nullptr);
  d->Release();  // the client's reference was the only one
  EXPECT_EQ(live_objects, 0);

  IUnknown* outer = reinterpret_cast<IUnknown*>(cf);
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(cf->CreateInstance(outer, IID_IDispatch, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  // An interface the class does not have: no object is left behind.
  EXPECT_EQ(cf->CreateInstance(nullptr, IID_IPersistFile, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(live_objects, 0);
  cf->Release();
}

}  // namespace
