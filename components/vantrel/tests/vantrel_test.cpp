// Vantrel.exe: the resources Menuseed reads from it, and its command line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"
#include "resources/resources.h"
#include "temp_dir.h"
#include "text/locale.h"
#include "text/text.h"
#include "wait.h"

namespace fs = std::filesystem;

namespace {

TEST(Vantrel, MenuEntryNameInEveryPageLanguage) {
  struct Case {
    const char* locale;
    const char* name;  // UTF-8
  };
  const Case cases[] = {
      {"en_US.UTF-8", "Lumatap Button Support"},
      {"de_DE.UTF-8", "Lumatap-Tastenunterstützung"},
      {"de_AT.UTF-8", "Lumatap-Tastenunterstützung"},
      {"es_ES.UTF-8", "Soporte de botones Lumatap"},
      {"fr_FR.UTF-8", "Prise en charge des boutons Lumatap"},
      {"it_IT.UTF-8", "Supporto pulsanti Lumatap"},
      {"nl_NL.UTF-8", "Lumatap-knopondersteuning"},
      {"nb_NO.UTF-8", "Lumatap-knappestøtte"},
      {"pt_BR.UTF-8", "Suporte aos botões Lumatap"},
      {"zh_TW.UTF-8", "Lumatap 按鈕支援"},
      {"zh_CN.UTF-8", "Lumatap 按钮支持"},
      {"da_DK.UTF-8", "Lumatap-knapsupport"},
      {"fi_FI.UTF-8", "Lumatap-painiketuki"},
      {"ja_JP.UTF-8", "Lumatap ボタン サポート"},
      {"sv_SE.UTF-8", "Lumatap-knappstöd"},
      {"ko_KR.UTF-8", "Lumatap Button Support"},  // no copy: English
  };
  HMODULE module = LoadLibraryExA(LUMATAP_VANTREL_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    setenv("LC_ALL", c.locale, 1);
    lumatap::reload_locale();
    char buf[MAX_PATH] = {};
    ASSERT_GT(LoadStringA(module, 1013, buf, sizeof buf), 0);
    EXPECT_EQ(lumatap::ansi_to_utf8(buf), c.name);
  }
  unsetenv("LC_ALL");
  lumatap::reload_locale();
  FreeLibrary(module);
}

TEST(Vantrel, FirstIconHasBothSizes) {
  HMODULE module = LoadLibraryExA(LUMATAP_VANTREL_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(module);
  HICON icon = LoadIconA(module, MAKEINTRESOURCEA(1));
  ASSERT_TRUE(icon);
  const auto* images = lumatap::icon_images(icon);
  ASSERT_TRUE(images);
  ASSERT_EQ(images->size(), 2u);
  EXPECT_EQ((*images)[0].width, 32);
  EXPECT_EQ((*images)[1].width, 16);
  lumatap::RgbaImage image;
  ASSERT_TRUE(lumatap::decode_icon_image((*images)[0].bytes, image));
  EXPECT_EQ(image.pixels[3], 0);  // corner transparent
  EXPECT_EQ(image.pixels[(16 * 32 + 16) * 4 + 3], 255);
}

class VantrelRun : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "app");
    fs::create_directories(dir_ / "build/bin");
    fs::copy_file(LUMATAP_VANTREL_EXE, dir_ / "app/Vantrel.exe");
    unsetenv("LUMATAP_BUILD_DIR");
  }
  void TearDown() override { unsetenv("LUMATAP_BUILD_DIR"); }
  // A configuration program that only leaves a mark.
  void fake_brisklet(const fs::path& folder) {
    fs::path p = folder / "brisklet.exe";
    std::ofstream(p) << "#!/bin/sh\necho \"$#\" > '" << (dir_ / "started").string() << ".tmp' && mv '"
                     << (dir_ / "started").string() << ".tmp' '" << (dir_ / "started").string() << "'\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), (dir_ / "app/Vantrel.exe").string());
    lumatap::test::Output o = lumatap::test::run(args);
    err_ = o.err;
    return o.exit_code;
  }
  // The program is detached, so its mark comes some time after Vantrel ends.
  ::testing::AssertionResult started() {
    return lumatap::test::wait_until("the started program's mark", [&] { return fs::exists(dir_ / "started"); });
  }
  const std::string& err() const { return err_; }
  lumatap::test::TempDir dir_{"vantrel"};
  std::string err_;
};

TEST_F(VantrelRun, AnythingButTheSwitchPrintsUsage) {
  fake_brisklet(dir_ / "app");
  const std::vector<std::string> cases[] = {
      {}, {"/HELP"}, {"/SHOW_CONFIGURATION", "extra"}, {"SHOW_CONFIGURATION"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(run(args), 1);
    EXPECT_NE(err().find("Usage"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(dir_ / "started"));
}

TEST_F(VantrelRun, StartsTheProgramBesideItself) {
  fake_brisklet(dir_ / "app");
  EXPECT_EQ(run({"/SHOW_CONFIGURATION"}), 0);
  EXPECT_TRUE(started());
}

TEST_F(VantrelRun, StartsTheBuiltProgramOtherwise) {
  fake_brisklet(dir_ / "build/bin");
  setenv("LUMATAP_BUILD_DIR", (dir_ / "build").c_str(), 1);
  EXPECT_EQ(run({"/show_configuration"}), 0);
  EXPECT_TRUE(started());
}

TEST_F(VantrelRun, FailsWhenThereIsNoProgram) {
  EXPECT_EQ(run({"/SHOW_CONFIGURATION"}), 1);
  EXPECT_NE(err().find("brisklet.exe"), std::string::npos);
}

}  // namespace
