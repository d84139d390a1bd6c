// The configuration key's two settings against real hives written with the
// registry tool, every edge case of the stored forms.
#include "Settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "prefix_fixture.h"

namespace {

const std::string kKey = std::string("HKEY_LOCAL_MACHINE\\") + kConfigureKey;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { prefix.reg({"delete", kKey, "/f"}); }
  // Writes the configuration key with these value lines (empty: key only).
  void configure(const std::string& lines) {
    ASSERT_TRUE(prefix.import("[" + kKey + "]\n" + lines)) << lines;
  }
  bridge_test::TempPrefix prefix;
};

TEST_F(SettingsTest, NoKeyGivesTheDefaults) {
  EXPECT_EQ(ReadMachineType(), "desktop");
  EXPECT_FALSE(ReadUsePortal());
}

TEST_F(SettingsTest, MachineTypeAsStored) {
  struct Case {
    const char* value_line;  // nullptr: no value
    std::string expected;
  };
  const std::string hundred(100, 'm');
  const Case cases[] = {
      {nullptr, "desktop"},
      {"\"Machine Type\"=\"portable6\"", "portable6"},
      {"\"Machine Type\"=\"Portable6\"", "Portable6"},  // case kept; the pages treat it as desktop
      {"\"Machine Type\"=\"desktopsmb\"", "desktopsmb"},
      {"\"Machine Type\"=\"\"", ""},                    // only its closing zero
      {"\"Machine Type\"=hex(1):", "desktop"},          // no data bytes at all
      {"\"Machine Type\"=hex(1):70,6f,72,74", "port"},  // no closing zero
      {"\"Machine Type\"=hex(1):61,00,62,00", "a"},     // up to the first zero
      {"\"Machine Type\"=dword:00000041", "A"},         // the type is not examined
      {"\"Machine Type\"=hex:00", ""},
  };
  std::string long_line = "\"Machine Type\"=\"" + hundred + "\"";
  for (const auto& c : cases) {
    prefix.reg({"delete", kKey, "/f"});
    configure(c.value_line ? c.value_line : "");
    EXPECT_EQ(std::string(ReadMachineType()), c.expected) << (c.value_line ? c.value_line : "(none)");
  }
  configure(long_line);
  EXPECT_EQ(std::string(ReadMachineType()), hundred);
}

TEST_F(SettingsTest, UsePortalAsANumberOfUpToFourBytes) {
  struct Case {
    const char* value_line;
    bool expected;
  };
  const Case cases[] = {
      {nullptr, false},
      {"\"Use Portal\"=dword:00000001", true},
      {"\"Use Portal\"=dword:00000000", false},
      {"\"Use Portal\"=dword:00010000", true},
      {"\"Use Portal\"=hex(4):00,00,01", true},  // short: fills from the low byte
      {"\"Use Portal\"=hex(4):00,00,00", false},
      {"\"Use Portal\"=hex:01", true},                  // the type is not examined
      {"\"Use Portal\"=\"1\"", true},                   // "1" and its zero are two nonzero/zero bytes
      {"\"Use Portal\"=hex(4):01,00,00,00,00", false},  // longer than four bytes
      {"\"Use Portal\"=hex(4):", false},
  };
  for (const auto& c : cases) {
    prefix.reg({"delete", kKey, "/f"});
    configure(c.value_line ? c.value_line : "");
    EXPECT_EQ(ReadUsePortal() != FALSE, c.expected) << (c.value_line ? c.value_line : "(none)");
  }
}

TEST_F(SettingsTest, EveryCallReadsAfresh) {
  configure("\"Machine Type\"=\"portable4\"");
  EXPECT_EQ(ReadMachineType(), "portable4");
  ASSERT_TRUE(prefix.reg({"add", kKey, "/v", "Machine Type", "/t", "REG_SZ", "/d", "portable6", "/f"}));
  EXPECT_EQ(ReadMachineType(), "portable6");
  ASSERT_TRUE(prefix.reg({"add", kKey, "/v", "Use Portal", "/t", "REG_DWORD", "/d", "1", "/f"}));
  EXPECT_TRUE(ReadUsePortal());
  ASSERT_TRUE(prefix.reg({"delete", kKey, "/f"}));
  EXPECT_EQ(ReadMachineType(), "desktop");
  EXPECT_FALSE(ReadUsePortal());
}

}  // namespace
