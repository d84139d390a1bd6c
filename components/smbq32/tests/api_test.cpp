// The exported functions as the viewer uses them: buffers, state and cycles.
#include <gtest/gtest.h>

#include <cstring>

#include "smbios_builder.h"
#include "temp_dir.h"
#include "test_support.h"

namespace smbq32::test {
namespace {

using lumatap::test::TempDir;

class Smbq32Library : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("SMBQ32_VERSION");
    write_file(ketrel_, make_dump(Machine{}, {.entry = Entry::V3}));
    write_file(other_, make_dump(Machine{.bios_vendor = "Other BIOS",
                                         .system_manufacturer = "Other Corp",
                                         .system_serial_number = std::string(200, 'X')},
                                 {.entry = Entry::V2}));
  }
  void TearDown() override {
    DMIFree();
    unsetenv("SMBQ32_DUMP");
    unsetenv("SMBQ32_VERSION");
  }
  TempDir dir_;
  std::string ketrel_ = (dir_ / "ketrel.bin").string();
  std::string other_ = (dir_ / "other.bin").string();
};

TEST_F(Smbq32Library, TextFunctionsNeverWriteBeyondTheSize) {
  setenv("SMBQ32_DUMP", other_.c_str(), 1);
  ASSERT_NE(DMIInit(), 0);
  struct Case {
    int size;
    int copied;
  };
  for (Case c : {Case{128, 127}, Case{1, 0}, Case{2, 1}, Case{201, 200}, Case{250, 200}}) {
    SCOPED_TRACE(c.size);
    unsigned char buffer[300];
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(DMIGetSysSerialNum(reinterpret_cast<char*>(buffer), c.size), c.copied);
    EXPECT_EQ(buffer[c.copied], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), std::string(c.copied, 'X'));
    for (std::size_t i = c.copied + 1; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xAA) << "byte " << i;
  }
}

TEST_F(Smbq32Library, NothingIsWrittenWithoutRoom) {
  setenv("SMBQ32_DUMP", ketrel_.c_str(), 1);
  ASSERT_NE(DMIInit(), 0);
  char buffer[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(DMIGetBIOSVendor(buffer, 0), 0);
  EXPECT_EQ(DMIGetBIOSVersion(buffer, -5), 0);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  EXPECT_EQ(DMIGetBIOSRelDate(nullptr, 128), 0);
  EXPECT_EQ(DMIGetBsBrdProductName(nullptr, 0), 0);
}

TEST_F(Smbq32Library, ReturnsTheLengthCopied) {
  setenv("SMBQ32_DUMP", ketrel_.c_str(), 1);
  ASSERT_NE(DMIInit(), 0);
  char buffer[128];
  EXPECT_EQ(DMIGetBIOSVendor(buffer, 128), static_cast<int>(std::strlen("Ketrel Firmware")));
  EXPECT_EQ(DMIGetBIOSRelDate(buffer, 128), 10);
  EXPECT_EQ(DMIGetBsBrdProductName(buffer, 128), 6);
}

TEST_F(Smbq32Library, MissingOrDamagedTablesGiveEmptyAnswers) {
  TempDir dir;
  std::string damaged = (dir / "damaged.bin").string();
  write_file(damaged, make_dump(Machine{}, {.entry = Entry::V3, .bad_checksum = true}));
  std::string empty = (dir / "empty.bin").string();
  write_file(empty, {});
  for (const std::string& dump : {damaged, empty, (dir / "absent.bin").string()}) {
    SCOPED_TRACE(dump);
    Answers a = query_library(dump);
    EXPECT_EQ(a.init, 0);
    EXPECT_EQ(a.bios_vendor, "");
    EXPECT_EQ(a.bios_version, "");
    EXPECT_EQ(a.bios_release_date, "");
    EXPECT_EQ(a.board_product_name, "");
    EXPECT_EQ(a.system_serial_number, "");
    EXPECT_FALSE(a.ketrel);
    EXPECT_EQ(a.major, 1);
    EXPECT_EQ(a.minor, 10);
  }
}

TEST_F(Smbq32Library, QueriesOutsideInitAndFreeAnswerAsForAnEmptyTable) {
  char buffer[16] = "stale";
  EXPECT_EQ(DMIGetBIOSVendor(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(DMIIsKetrelMachine());

  setenv("SMBQ32_DUMP", ketrel_.c_str(), 1);
  ASSERT_NE(DMIInit(), 0);
  EXPECT_TRUE(DMIIsKetrelMachine());
  DMIFree();
  std::strcpy(buffer, "stale");
  EXPECT_EQ(DMIGetSysSerialNum(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_FALSE(DMIIsKetrelMachine());
  DMIFree();  // a second release is harmless
}

TEST_F(Smbq32Library, EveryRefreshReadsTheTablesAfresh) {
  for (int i = 0; i < 200; ++i) {
    Answers a = query_library(i % 2 ? other_ : ketrel_);
    ASSERT_EQ(a.ketrel, i % 2 == 0) << "refresh " << i;
    ASSERT_EQ(a.bios_vendor, i % 2 ? "Other BIOS" : "Ketrel Firmware") << "refresh " << i;
  }
  // Init twice without a Free in between replaces the state.
  setenv("SMBQ32_DUMP", ketrel_.c_str(), 1);
  ASSERT_NE(DMIInit(), 0);
  setenv("SMBQ32_DUMP", other_.c_str(), 1);
  ASSERT_NE(DMIInit(), 0);
  EXPECT_FALSE(DMIIsKetrelMachine());
}

TEST_F(Smbq32Library, VersionIsOneTenUnlessOverriddenAtInit) {
  struct Case {
    const char* setting;  // null: unset
    int major, minor;
  };
  for (Case c : {Case{nullptr, 1, 10}, Case{"1.0", 1, 0}, Case{"2.35", 2, 35}, Case{"x", 1, 10},
                 Case{"1.", 1, 10}, Case{"", 1, 10}, Case{"99999999999.1", 1, 10}}) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    if (c.setting)
      setenv("SMBQ32_VERSION", c.setting, 1);
    else
      unsetenv("SMBQ32_VERSION");
    Answers a = query_library(ketrel_);
    EXPECT_EQ(a.major, c.major);
    EXPECT_EQ(a.minor, c.minor);
  }
  EXPECT_TRUE(DMIGetDLLVersion(nullptr, nullptr));
}

}  // namespace
}  // namespace smbq32::test
