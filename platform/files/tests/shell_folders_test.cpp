/*
 * Checks where the special folders are, when they are created and which arguments are refused,
 * through both SHGetSpecialFolderPathA and SHGetFolderPathA. Each test starts from a fresh prefix
 * in which the folders it asks for do not exist yet. The paths returned are compared as DOS text,
 * and dos_to_unix then leads to the real folder on disk.
 */
#include "files/shell_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/paths.h"
#include "temp_prefix.h"

namespace {

class ShellFolders : public lumatap::test::TempPrefix {
 protected:
  std::string user() const { return "C:\\users\\" + lumatap::user_name(); }
};

struct Folder {
  int csidl;
  std::string below_user;  // empty: a common folder, given in full in common
  std::string common;
};

// The order matters: making a folder makes its parents too, and each must still be missing when
// its turn comes. So AppData\Roaming stands before the Start Menu inside it, and that before
// Programs.
const Folder kFolders[] = {
    {CSIDL_DESKTOPDIRECTORY, "\\Desktop", ""},
    {CSIDL_PERSONAL, "\\Documents", ""},
    {CSIDL_FAVORITES, "\\Favorites", ""},
    {CSIDL_APPDATA, "\\AppData\\Roaming", ""},
    {CSIDL_STARTMENU, "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu", ""},
    {CSIDL_PROGRAMS, "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", ""},
    {CSIDL_COMMON_PROGRAMS, "", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    {CSIDL_COMMON_FAVORITES, "", "C:\\users\\Public\\Favorites"},
    {CSIDL_WINDOWS, "", "C:\\windows"},
    {CSIDL_PROGRAM_FILES, "", "C:\\Program Files"},
};

TEST_F(ShellFolders, MissingFoldersFailUnlessCreated) {
  for (const Folder& f : kFolders) {
    std::string want = f.below_user.empty() ? f.common : user() + f.below_user;
    SCOPED_TRACE(want);
    char path[MAX_PATH] = "untouched";
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, f.csidl, FALSE));
    EXPECT_EQ(E_FAIL, SHGetFolderPathA(nullptr, f.csidl, nullptr, SHGFP_TYPE_CURRENT, path));
    EXPECT_FALSE(std::filesystem::exists(lumatap::dos_to_unix(want).value()));

    // Half the folders are made through each function.
    if (f.csidl % 2) {
      // Odd values come here, such as CSIDL_PERSONAL (5); even ones such as CSIDL_FAVORITES (6) go
      // through the flag below.
      ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, f.csidl, TRUE));
    } else {
      ASSERT_EQ(S_OK,
                SHGetFolderPathA(nullptr, f.csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path));
    }
    EXPECT_EQ(want, path);
    EXPECT_TRUE(std::filesystem::is_directory(lumatap::dos_to_unix(path).value()));
    // Once there, it is found without being asked to create it.
    char again[MAX_PATH];
    EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, again, f.csidl, FALSE));
    EXPECT_EQ(want, again);
    EXPECT_EQ(S_OK, SHGetFolderPathA(nullptr, f.csidl, nullptr, SHGFP_TYPE_CURRENT, again));
  }
}

TEST_F(ShellFolders, DesktopIsTheDesktopDirectory) {
  char path[MAX_PATH];
  // The desktop has no folder of its own: it fails until the desktop directory is made, then gives
  // the same path.
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOP, FALSE));
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE));
  char desktop[MAX_PATH];
  EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOP, FALSE));
  EXPECT_STREQ(path, desktop);
}

TEST_F(ShellFolders, FoundInAnyCaseAndThroughLinks) {
  // The names on disk differ in case from the layer's own spelling. The folder is found all the
  // same, but the path returned keeps the layer's spelling.
  make_dirs("USERS/" + lumatap::user_name() + "/favorites");
  std::filesystem::path outside = prefix_ / "elsewhere";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directory_symlink(outside, c("USERS/" + lumatap::user_name() + "/Desktop"));
  char path[MAX_PATH];
  EXPECT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_FAVORITES, FALSE));
  EXPECT_EQ(user() + "\\Favorites", path);
  EXPECT_EQ(S_OK, SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path));
  EXPECT_EQ(user() + "\\Desktop", path);
  // The link stays behind without a target, and such a folder counts as missing.
  std::filesystem::remove(outside);
  EXPECT_EQ(E_FAIL, SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path));
}

TEST_F(ShellFolders, UnknownFoldersAndArguments) {
  char path[MAX_PATH];
  // An unknown folder fails even with create set, as there is no path to make.
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x7F, TRUE));
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPathA(nullptr, 0x7F, nullptr, 0, path));
  // 7 is neither SHGFP_TYPE_CURRENT nor SHGFP_TYPE_DEFAULT, so it is refused although the folder
  // is known.
  EXPECT_EQ(E_INVALIDARG, SHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 7, path));
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, nullptr, CSIDL_WINDOWS, TRUE));
}

}  // namespace
