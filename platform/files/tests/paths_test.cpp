/*
 * Checks how DOS paths and Unix paths are turned into each other, and how the Windows calls for
 * attributes, the current directory, module names and full paths answer on top of that. The
 * fixture builds a small tree with mixed-case names below drive C:. Many tests walk a table of
 * cases: they call the function, then compare the result, the buffer and the last error. The
 * current directory, the locale, the module resolver and LUMATAP_PREFIX are state of the whole
 * process, so tests set what they depend on before the call they check.
 */
#include "files/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "base/errors.h"
#include "files/files.h"
#include "temp_prefix.h"

namespace {

using lumatap::dos_to_unix;
using lumatap::unix_to_dos;

// The case of the names matters here: tests ask in other spellings and expect these ones back.
// c(rel) gives the Unix path of a name below drive_c.
class Paths : public lumatap::test::TempPrefix {
 protected:
  void SetUp() override {
    TempPrefix::SetUp();
    make_file("Program Files/Ketrel/Lumatap Button Support/Vantrel.exe");
    make_dirs("windows/system32");
    make_dirs("users/Public/Favorites");
    // The folders alternate between lower and upper case, so a lookup that folds the whole path
    // one way cannot find this file; each component has to be matched by itself.
    make_file("a/B/c/D/e/File.Txt");
  }
};

// Each DOS path must come back in the spelling found on disk, or fail to map. Rows such as
// "ketrel" and "C:KETREL\..." resolve against the current directory, so it has to be set first.
TEST_F(Paths, DosToUnixMatchesComponentsWithoutCase) {
  SetCurrentDirectoryA("C:\\Program Files");
  struct Case {
    const char* dos;
    std::optional<std::string> unix_rel;  // below drive_c; nullopt: mapping fails
  };
  const Case cases[] = {
      {"C:\\", ""},
      {"c:", "Program Files"},  // drive-relative: the current directory
      {"c:\\program files\\KETREL\\lumatap button support\\vantrel.EXE",
       "Program Files/Ketrel/Lumatap Button Support/Vantrel.exe"},
      {"C:/PROGRAM FILES/ketrel/", "Program Files/Ketrel"},
      {"C:\\A\\b\\C\\d\\E\\file.txt", "a/B/c/D/e/File.Txt"},
      {"C:\\\\Windows\\\\\\SYSTEM32", "windows/system32"},
      // missing components keep their spelling, also below the first missing one
      {"C:\\PROGRAM FILES\\Missing\\Sub", "Program Files/Missing/Sub"},
      {"C:\\Program Files\\..\\WINDOWS\\.\\System32", "windows/system32"},
      {"C:\\..\\..\\windows", "windows"},
      {"ketrel", "Program Files/Ketrel"},
      {"..\\WINDOWS", "windows"},
      {".", "Program Files"},
      {"\\users\\PUBLIC", "users/Public"},
      {"C:KETREL\\lumatap button support", "Program Files/Ketrel/Lumatap Button Support"},
      {"\\\\?\\C:\\windows", "windows"},
      {"D:\\x", std::nullopt},
      {"\\\\server\\share\\x", std::nullopt},
      {"//server/share", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = dos_to_unix(c.dos);
    if (!c.unix_rel) {
      EXPECT_FALSE(got) << c.dos << " gave " << got.value_or("");
    } else {
      // The loop variable c hides the fixture's c(), hence this->c. A failed mapping shows as
      // "(none)" in the message instead of throwing.
      EXPECT_EQ(this->c(*c.unix_rel), got.value_or("(none)")) << c.dos;
    }
  }
}

TEST_F(Paths, DriveZIsTheRoot) {
  // realpath may write up to PATH_MAX bytes into a buffer given by the caller.
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(prefix_.c_str(), real));
  EXPECT_EQ("/", dos_to_unix("Z:\\"));
  // ".." at the root stays at the root.
  EXPECT_EQ("/", dos_to_unix("z:\\.."));
  // Another drive's relative path starts at that drive's root.
  EXPECT_EQ("/usr", dos_to_unix("Z:USR"));
  // The same installation folder is reachable through Z: by its full Unix path, and case is
  // ignored there too: DRIVE_C finds drive_c.
  EXPECT_EQ(std::string(real) + "/drive_c/windows",
            dos_to_unix(std::string("Z:") + real + "/DRIVE_C/Windows"));
}

// One DOS path is mapped four times while its folder is missing, created, renamed to another case
// and removed. The answer follows the disk each time, and falls back to the spelling asked for
// when nothing matches.
TEST_F(Paths, FollowsChangesOnDisk) {
  EXPECT_EQ(c("NEWDIR/x"), dos_to_unix("C:\\NEWDIR\\x"));
  make_dirs("NewDir");
  EXPECT_EQ(c("NewDir/x"), dos_to_unix("C:\\NEWDIR\\x"));
  std::filesystem::rename(c("NewDir"), c("nEWdIR"));
  EXPECT_EQ(c("nEWdIR/x"), dos_to_unix("C:\\NEWDIR\\x"));
  // filesystem::remove deletes a folder only when it is empty. It is: mapping a path below it does
  // not create x.
  std::filesystem::remove(c("nEWdIR"));
  EXPECT_EQ(c("NEWDIR/x"), dos_to_unix("C:\\NEWDIR\\x"));
}

// A listing of a directory is kept while the directory is unchanged; every
// change in it must be seen by the next mapping, however soon it comes.
TEST_F(Paths, ChangesInAListedDirectoryAreSeenAtOnce) {
  // Each of these files is used up by one kind of change below: removed, renamed, or given another
  // case.
  make_file("Listed/Gone.txt");
  make_file("Listed/Old.txt");
  make_file("Listed/Kept.txt");
  // A listing read within a clock tick (20 ms) of its folder's last change
  // is used only once; these cases are about a kept one, so the folder ages
  // past that tick first.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  namespace fs = std::filesystem;
  // change is a plain function pointer, so the lambdas can capture nothing and get the directory
  // as an argument.
  struct Step {
    const char* label;
    void (*change)(const std::string& dir);
    const char* dos;      // below C:\LISTED
    const char* on_disk;  // below drive_c/Listed; the name as given when missing
    DWORD error;          // of GetFileAttributesA afterwards, 0 when it exists
  };
  // The steps run in this order on one directory and build on each other. "renamed to" changes
  // nothing itself; it looks at the new name left by "renamed away". For SUB\X the folder then
  // exists but X does not, so the error is about the file, not the path.
  const Step steps[] = {
      {"created", [](const std::string& d) { std::ofstream(d + "/New.txt") << "x"; }, "NEW.TXT", "New.txt",
       0},
      {"removed", [](const std::string& d) { fs::remove(d + "/Gone.txt"); }, "GONE.TXT", "GONE.TXT",
       ERROR_FILE_NOT_FOUND},
      {"renamed away", [](const std::string& d) { fs::rename(d + "/Old.txt", d + "/Renamed.Txt"); },
       "OLD.TXT", "OLD.TXT", ERROR_FILE_NOT_FOUND},
      {"renamed to", [](const std::string&) {}, "RENAMED.TXT", "Renamed.Txt", 0},
      {"created as a folder", [](const std::string& d) { fs::create_directory(d + "/Sub"); }, "SUB\\X",
       "Sub/X", ERROR_FILE_NOT_FOUND},
      {"case changed", [](const std::string& d) { fs::rename(d + "/Kept.txt", d + "/KEPT.txt"); }, "kept.TXT",
       "KEPT.txt", 0},
  };
  for (const Step& step : steps) {
    std::string dos = std::string("C:\\LISTED\\") + step.dos;
    dos_to_unix(dos);  // lists the directory before the change
    // Attributes are asked for before the change as well, so an answer remembered from here would
    // show up as a failure below.
    GetFileAttributesA(dos.c_str());
    step.change(c("Listed"));
    EXPECT_EQ(c(std::string("Listed/") + step.on_disk), dos_to_unix(dos).value_or("(none)")) << step.label;
    // The lookup before the change may have left an error of its own, for example for NEW.TXT
    // before it exists. Clearing it means the code checked below comes from the second call.
    SetLastError(0);
    DWORD attrs = GetFileAttributesA(dos.c_str());
    if (step.error) {
      EXPECT_EQ(INVALID_FILE_ATTRIBUTES, attrs) << step.label;
      EXPECT_EQ(step.error, GetLastError()) << step.label;
    } else {
      EXPECT_NE(INVALID_FILE_ATTRIBUTES, attrs) << step.label;
    }
  }
}

// Restoring a directory's time after a change, as archivers and copy tools
// do, must not hide the change.
TEST_F(Paths, ChangeBehindARestoredDirectoryTimeIsSeen) {
  make_dirs("Restored");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past the tick, so the listing is kept
  struct stat before;
  // The times must be read before the file is made, as they are put back afterwards.
  ASSERT_EQ(0, stat(c("Restored").c_str(), &before));
  // This lookup reads the directory while the file is still missing, so there is an old listing
  // that could wrongly be used again. The name comes back as asked for.
  EXPECT_EQ(c("Restored/LATE.TXT"), dos_to_unix("C:\\RESTORED\\LATE.TXT"));
  make_file("Restored/Late.txt");
  // utimensat takes the access time first and the modification time second.
  struct timespec times[2] = {before.st_atim, before.st_mtim};
  // The modification time is now the same as before the file was made. The change time cannot be
  // set through this call and still moves on.
  ASSERT_EQ(0, utimensat(AT_FDCWD, c("Restored").c_str(), times, 0));
  EXPECT_EQ(c("Restored/Late.txt"), dos_to_unix("C:\\RESTORED\\LATE.TXT"));
}

// A batch may take a folder as it first found it, but only while it lives:
// what changed during it is seen by the first mapping after it.
TEST_F(Paths, ChangesDuringABatchAreSeenOnceItEnds) {
  make_file("Batch/Old.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // past the tick, so the listing is kept
  lumatap::PathState state;
  {
    // The batch lasts as long as this object, so the braces around it decide when it ends.
    lumatap::PathLookupBatch batch;
    // The first lookup in the batch finds the folder without New.txt. This is the view that must
    // not outlive the batch.
    EXPECT_EQ(c("Batch/NEW.TXT"), dos_to_unix("C:\\BATCH\\NEW.TXT", state));
    EXPECT_EQ(lumatap::PathState::Missing, state);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\BATCH\\OLD.TXT"));
    make_file("Batch/New.txt");
    std::filesystem::remove(c("Batch/Old.txt"));
    { lumatap::PathLookupBatch inner; }  // leaves the outer one working
    // The result is not checked, because within a batch the old or the new answer would do. The
    // call gives an outdated view one more chance to be kept.
    dos_to_unix("C:\\BATCH\\NEW.TXT", state);
  }
  // With the batch gone, the created file must be found in its own spelling, and below the removed
  // one must be missing.
  EXPECT_EQ(c("Batch/New.txt"), dos_to_unix("C:\\BATCH\\NEW.TXT", state));
  EXPECT_EQ(lumatap::PathState::Found, state);
  SetLastError(0);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\BATCH\\OLD.TXT"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

// A folder that can be listed but not searched: its names cannot be looked up.
TEST_F(Paths, UnsearchableFolderIsNotTakenForAMissingName) {
  // Root passes permission checks whatever the mode, so the folder would not be locked for it.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  make_file("Locked/Inside.txt");
  // 0600 leaves out the execute bit, which on a folder is the right to reach the entries. Reading
  // the names still works, but stat on one of them fails.
  ASSERT_EQ(0, chmod(c("Locked").c_str(), 0600));
  SetLastError(0);
  // The name is not in the folder, yet the answer must be "access denied" rather than "file not
  // found".
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\LOCKED\\MISSING.TXT"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  // Inside.txt can be deleted only once the folder may be searched again.
  chmod(c("Locked").c_str(), 0700);
}

// DOS paths are bytes in the code page of the locale, while names on disk are UTF-8, so both
// directions convert. The locale is switched halfway because the same bytes mean different
// characters in each code page.
TEST_F(Paths, NamesInTheAnsiCodePage) {
  use_locale("ja_JP");
  make_dirs("\xE8\xA1\xA8\xE7\xA4\xBA");  // 表示 in UTF-8
  // 表 is 0x95 0x5C in 932: its trail byte must not split the name.
  EXPECT_EQ(c("\xE8\xA1\xA8\xE7\xA4\xBA/x"), dos_to_unix("C:\\\x95\x5C\x8E\xA6\\x"));
  EXPECT_EQ("C:\\\x95\x5C\x8E\xA6\\x", unix_to_dos(c("\xE8\xA1\xA8\xE7\xA4\xBA/x")));
  EXPECT_EQ("C:\\caf?", unix_to_dos(c("caf\xC3\xA9")));  // not in 932: lost

  use_locale("fr_FR");
  make_dirs("Caf\xC3\xA9");  // Café
  // 0xC9 is É in the French code page, while the name on disk has é. Case must be ignored outside
  // ASCII too.
  EXPECT_EQ(c("Caf\xC3\xA9"), dos_to_unix("C:\\CAF\xC9"));
  EXPECT_EQ("C:\\Caf\xE9", unix_to_dos(c("Caf\xC3\xA9")));
}

// A path below drive_c could be named through C: or Z:, since Z: is the root; C: must win.
// "drive_c_other" merely begins with the same letters and so belongs to Z:, as does a path whose
// ".." leads out of drive_c. Relative and empty paths have no DOS form.
TEST_F(Paths, UnixToDosByTheLongestDrive) {
  struct Case {
    std::string unix_path;
    std::optional<std::string> dos;
  };
  const Case cases[] = {
      {c(), "C:\\"},
      {c() + "/", "C:\\"},
      {c("Program Files/Ketrel"), "C:\\Program Files\\Ketrel"},
      {c("a//B/./c/../c"), "C:\\a\\B\\c"},
      {"/", "Z:\\"},
      {"/usr/bin", "Z:\\usr\\bin"},
      {c() + "_other/x", "Z:" + std::string(prefix_.string() + "/drive_c_other/x")},
      {c() + "/../x", "Z:" + prefix_.string() + "/x"},
      {"relative/path", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& k : cases) {
    std::optional<std::string> want = k.dos;
    // The wanted Z: paths are put together from the Unix prefix and still contain "/". They are
    // turned here, so "Z:/p/x" becomes "Z:\p\x". The C: rows are already in DOS form.
    if (want && (*want)[0] == 'Z')
      for (char& ch : *want) ch = ch == '/' ? '\\' : ch;
    EXPECT_EQ(want, unix_to_dos(k.unix_path)) << k.unix_path;
  }
}

TEST_F(Paths, PrefixReachedThroughALink) {
  std::filesystem::path link = prefix_.string() + "-link";
  // A link left by an earlier run would make creating it fail. remove takes away the link itself,
  // not the folder behind it, and does not mind when there is none.
  std::filesystem::remove(link);
  std::filesystem::create_directory_symlink(prefix_, link);
  // From here on the prefix is given by the link, while the folder's real path is a different
  // string. Both must be recognised as drive C:.
  setenv("LUMATAP_PREFIX", link.c_str(), 1);
  char real[PATH_MAX];
  ASSERT_TRUE(realpath(c("windows").c_str(), real));
  EXPECT_EQ("C:\\windows", unix_to_dos(real));
  EXPECT_EQ("C:\\windows", unix_to_dos(link.string() + "/drive_c/windows"));
  std::filesystem::remove(link);
}

TEST_F(Paths, OverLongPathsFail) {
  // The three characters in front push the path past kMaxPathBytes.
  std::string dos = "C:\\" + std::string(lumatap::kMaxPathBytes, 'a');
  EXPECT_FALSE(dos_to_unix(dos));
  EXPECT_FALSE(lumatap::dos_full_path(dos));
  EXPECT_FALSE(unix_to_dos("/" + std::string(lumatap::kMaxPathBytes, 'a')));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dos.c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), GetLastError());
  // Many ".." cannot climb above the root, however many there are.
  std::string up = "C:";
  // That is 5000 times three characters plus "C:", or 15002 in all, of which nothing remains but
  // the root.
  for (int i = 0; i < 5000; ++i) up += "\\..";
  EXPECT_EQ(c(), dos_to_unix(up));
}

TEST_F(Paths, FileAttributes) {
  make_file("ro.txt");
  // Without any write bit, the file is read-only for its owner as well.
  chmod(c("ro.txt").c_str(), 0444);
  struct Case {
    const char* dos;
    DWORD attrs;
    DWORD error;  // when attrs is INVALID_FILE_ATTRIBUTES
  };
  // Which error a missing name gives depends on its parent: "C:\nothing.exe" has one, so the file
  // is not found, while "C:\nothing\here.exe" has none, so the path is not found. Wildcards, and a
  // backslash after a file, make the name itself invalid.
  const Case cases[] = {
      {"C:\\PROGRAM FILES\\KETREL\\LUMATAP BUTTON SUPPORT\\VANTREL.EXE", FILE_ATTRIBUTE_NORMAL, 0},
      {"c:\\program files", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"C:\\", FILE_ATTRIBUTE_DIRECTORY, 0},
      // "/" separates, so this is "p" below a file
      {"C:\\program files\\ketrel\\lumatap button support\\vantrel.exe /p", INVALID_FILE_ATTRIBUTES,
       ERROR_PATH_NOT_FOUND},
      {"C:\\program files\\ketrel\\lumatap button support\\vantrel.exe -p", INVALID_FILE_ATTRIBUTES,
       ERROR_FILE_NOT_FOUND},
      {"C:\\nothing\\here.exe", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"C:\\nothing.exe", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {"C:\\windows\\*.exe", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"C:\\a\\b\\c\\d\\e\\file.txt\\", INVALID_FILE_ATTRIBUTES, ERROR_INVALID_NAME},
      {"", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"Q:\\x", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& k : cases) {
    SetLastError(0);
    EXPECT_EQ(k.attrs, GetFileAttributesA(k.dos)) << k.dos;
    if (k.attrs == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(k.error, GetLastError()) << k.dos;
    }
  }
  // Root can write to the file whatever its mode says, so read-only is expected for other users
  // alone.
  if (geteuid() != 0) {
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributesA("C:\\RO.TXT"));
  }
}

TEST_F(Paths, CurrentDirectoryKeepsDosForm) {
  struct Case {
    const char* set;
    const char* get;
  };
  // Each row starts from the folder the row before has set. KETREL is taken below "C:\program
  // files", and "..\.." then climbs from there back to the root.
  const Case cases[] = {
      {"C:\\", "C:\\"},
      {"c:\\program files\\", "C:\\program files"},  // spelling as given, no trailing backslash
      {"KETREL", "C:\\program files\\KETREL"},
      {"..\\..", "C:\\"},
      {"Z:\\", "Z:\\"},
      {"z:\\usr", "Z:\\usr"},
  };
  for (const Case& k : cases) {
    // A failure ends the test here, since the rows that follow would start from the wrong folder.
    ASSERT_TRUE(SetCurrentDirectoryA(k.set)) << k.set;
    char buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    EXPECT_STREQ(k.get, buf);
    // The returned length leaves out the terminating zero.
    EXPECT_EQ(std::strlen(k.get), n);
    // The process follows, so Unix relative paths agree.
    char real[PATH_MAX];
    ASSERT_TRUE(getcwd(real, sizeof real));
    char want[PATH_MAX];
    // getcwd reports a path free of links, so the expected one is resolved the same way before
    // they are compared.
    ASSERT_TRUE(realpath(dos_to_unix(k.get)->c_str(), want));
    EXPECT_STREQ(want, real);
  }
  SetLastError(0);
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\missing"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  // The path exists but is a file, which is a different error from a missing one.
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\a\\b\\c\\d\\e\\file.txt"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_DIRECTORY), GetLastError());
  EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
  // None of the three failed calls has moved the current directory away from the last row's
  // folder.
  EXPECT_STREQ("Z:\\usr", lumatap::current_dos_directory().c_str());
}

// "C:\Windows" has 10 characters and needs 11 bytes with its zero. With 11 the call returns 10,
// the length written; with 10 it returns 11, the size needed, and leaves the buffer alone. A
// result below the given size therefore means success.
TEST_F(Paths, CurrentDirectoryBufferRules) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Windows"));
  struct Case {
    DWORD size;
    DWORD result;
    const char* text;  // what the buffer holds afterwards
  };
  const Case cases[] = {
      {MAX_PATH, 10, "C:\\Windows"}, {11, 10, "C:\\Windows"}, {10, 11, "untouched"},
      {1, 11, "untouched"},          {0, 11, "untouched"},
  };
  for (const Case& k : cases) {
    char buf[MAX_PATH] = "untouched";
    EXPECT_EQ(k.result, GetCurrentDirectoryA(k.size, buf)) << k.size;
    EXPECT_STREQ(k.text, buf) << k.size;
  }
  // With size 0 the buffer may be null, which is how a caller asks for the size.
  EXPECT_EQ(11u, GetCurrentDirectoryA(0, nullptr));
}

TEST_F(Paths, ModuleFileName) {
  char exe[PATH_MAX];
  // readlink does not terminate its result, so one byte is held back for the zero set below.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  std::string want = unix_to_dos(exe).value();
  // The test program is expected to lie outside the prefix, which leaves drive Z:.
  ASSERT_EQ('Z', want[0]);
  DWORD len = static_cast<DWORD>(want.size());

  struct Case {
    DWORD size;
    DWORD result;
    std::string text;
    bool cut;
  };
  // Unlike the directory calls, this one cuts the name when the buffer is small: size 4 gives
  // "Z:\" plus the zero and returns 4. Sizes len + 1 and len both return len, so only the last
  // error tells a whole name from a cut one.
  const Case cases[] = {
      {MAX_PATH * 4, len, want, false},
      {len + 1, len, want, false},
      {len, len, want.substr(0, len - 1), true},
      {4, 4, want.substr(0, 3), true},
      {1, 1, "", true},
  };
  for (const Case& k : cases) {
    // The filler has no zero in it, so the comparison holds only if the call terminates the text
    // itself.
    std::string buf(MAX_PATH * 4, '#');
    SetLastError(0);
    EXPECT_EQ(k.result, GetModuleFileNameA(nullptr, buf.data(), k.size)) << k.size;
    EXPECT_STREQ(k.text.c_str(), buf.c_str()) << k.size;
    EXPECT_EQ(k.cut ? static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER) : 0u, GetLastError()) << k.size;
  }
  // With size 0 there is no room even for the zero, so nothing may be written.
  char small[4] = "abc";
  EXPECT_EQ(0u, GetModuleFileNameA(nullptr, small, 0));
  EXPECT_STREQ("abc", small);
}

// Stands in for the loader and knows one handle, 0x1000. Handles are compared and never followed,
// so made-up numbers will do. It is a plain function without access to the fixture, so it takes
// the prefix from the environment, which must be set.
std::optional<std::string> fake_modules(HMODULE m) {
  if (m == reinterpret_cast<HMODULE>(0x1000))
    return std::string(getenv("LUMATAP_PREFIX")) + "/drive_c/x/Lib.dll";
  return std::nullopt;
}

TEST_F(Paths, OtherModulesComeFromTheLoader) {
  char buf[MAX_PATH];
  // Without a resolver, a handle other than null cannot be named.
  lumatap::set_module_path_resolver(nullptr);
  EXPECT_EQ(0u, GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1000), buf, sizeof buf));
  EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());
  lumatap::set_module_path_resolver(fake_modules);
  // The resolver's Unix path is returned in DOS form: "C:\x\Lib.dll" has 12 characters.
  EXPECT_EQ(12u, GetModuleFileNameA(reinterpret_cast<HMODULE>(0x1000), buf, sizeof buf));
  EXPECT_STREQ("C:\\x\\Lib.dll", buf);
  EXPECT_EQ(0u, GetModuleFileNameA(reinterpret_cast<HMODULE>(0x2000), buf, sizeof buf));
  // The resolver is not tied to the fixture, so it is taken out again before other tests run.
  lumatap::set_module_path_resolver(nullptr);
}

TEST_F(Paths, WindowsDirectoryBufferRules) {
  struct Case {
    UINT size;
    UINT result;
    const char* text;
  };
  // The same rule as for the current directory, 10 characters and 11 bytes, but the size argument
  // comes after the buffer here.
  const Case cases[] = {
      {MAX_PATH, 10, "C:\\windows"}, {11, 10, "C:\\windows"}, {10, 11, "untouched"}, {0, 11, "untouched"}};
  for (const Case& k : cases) {
    char buf[MAX_PATH] = "untouched";
    EXPECT_EQ(k.result, GetWindowsDirectoryA(buf, k.size)) << k.size;
    EXPECT_STREQ(k.text, buf) << k.size;
  }
  char buf[MAX_PATH];
  EXPECT_EQ(19u, GetSystemDirectoryA(buf, sizeof buf));
  EXPECT_STREQ("C:\\windows\\system32", buf);
  EXPECT_EQ(c("windows/system32"), dos_to_unix(buf));
}

TEST_F(Paths, ShortPathIsTheLongPath) {
  const char* path = "C:\\program files\\ketrel";
  char buf[MAX_PATH] = "untouched";
  EXPECT_EQ(std::strlen(path), GetShortPathNameA(path, buf, sizeof buf));
  EXPECT_STREQ(path, buf);
  std::strcpy(buf, "untouched");
  // The size given has no room for the zero, so the call returns the size needed and writes
  // nothing.
  EXPECT_EQ(std::strlen(path) + 1, GetShortPathNameA(path, buf, static_cast<DWORD>(std::strlen(path))));
  EXPECT_STREQ("untouched", buf);
  // Input and output may be the same buffer, and the caller's spelling is kept.
  char in_place[MAX_PATH] = "C:\\WINDOWS";
  EXPECT_EQ(10u, GetShortPathNameA(in_place, in_place, sizeof in_place));
  EXPECT_STREQ("C:\\WINDOWS", in_place);
  // A missing parent and a missing file give the same error here, whereas GetFileAttributesA tells
  // them apart.
  for (const char* missing : {"C:\\no\\such\\dir", "C:\\nofile.txt"}) {
    SetLastError(0);
    EXPECT_EQ(0u, GetShortPathNameA(missing, buf, sizeof buf)) << missing;
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError()) << missing;
  }
  EXPECT_EQ(std::strlen(path), GetLongPathNameA(path, buf, sizeof buf));
}

// "." and ".." against the current folder, other drives, double-byte names
// whose trail byte is a backslash, and more folders than fit on the stack.
TEST_F(Paths, FullDosPathAppliesDotsByWholeComponents) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files"));
  std::string deep, up, up_but_one, kept;
  // deep is \d0 to \d39 and up climbs 40 times, back to the root. kept stops at \d35, which is
  // what remains of deep after four "..".
  for (int i = 0; i < 40; ++i) {
    deep += "\\d" + std::to_string(i);
    up += "\\..";
    if (i < 36) kept += "\\d" + std::to_string(i);
  }
  // One "\.." is three characters, so this climbs 39 times and leaves \d0.
  up_but_one = up.substr(3);
  // The table stores a pointer into this string, so it has to live as long as the table.
  std::string kept_x = "C:" + kept + "\\x";
  struct Case {
    const char* locale;
    std::string in;
    const char* out;  // nullptr: fails
  };
  const Case cases[] = {
      {"en_US", "..\\..\\..\\x", "C:\\x"},
      {"en_US", "a\\..\\..\\b\\.\\c", "C:\\b\\c"},
      {"en_US", "C:..\\windows", "C:\\windows"},  // drive-relative: from the current folder
      {"en_US", "c:x", "C:\\Program Files\\x"},
      {"en_US", "Z:..\\usr", "Z:\\usr"},  // another drive starts at its root
      {"en_US", "\\..\\a", "C:\\a"},
      {"en_US", "\\\\?\\C:\\a\\..\\b", "C:\\b"},
      {"en_US", "C:" + deep + up, "C:\\"},
      {"en_US", "C:" + deep + up_but_one, "C:\\d0"},
      {"en_US", "C:" + deep + up_but_one + deep.substr(0, 4), "C:\\d0\\d0"},
      {"en_US", "C:" + deep + "\\..\\..\\..\\..\\x", kept_x.c_str()},
      {"en_US", "\\\\server\\share", nullptr},
      {"ja_JP", "C:\\a\\\x95\x5C\\..\\b", "C:\\a\\b"},
      {"ja_JP", "C:\\\x95\x5C\x95\x5C\\..", "C:\\"},
      {"ja_JP", "C:\\\x95\x5C\\x\\..", "C:\\\x95\x5C"},
  };
  for (const Case& k : cases) {
    // The locale decides whether the byte 0x5C is a separator or the second half of a character,
    // so it is set before each path is taken apart.
    use_locale(k.locale);
    std::optional<std::string> full = lumatap::dos_full_path(k.in);
    if (k.out)
      EXPECT_EQ(k.out, full.value_or("(failed)")) << k.in;
    else
      EXPECT_FALSE(full) << k.in;
  }
}

TEST_F(Paths, FullPathName) {
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\Program Files"));
  struct Case {
    const char* in;
    const char* out;
    const char* file_part;  // nullptr: none
  };
  // A result ending in a backslash names no file, so its file part is null. "C:" stands for the
  // current folder, whose last component then counts as the file part.
  const Case cases[] = {
      {"app.exe", "C:\\Program Files\\app.exe", "app.exe"},
      {"..\\windows\\", "C:\\windows\\", nullptr},
      {"c:/x/./y/../z.txt", "C:\\x\\z.txt", "z.txt"},
      {"C:", "C:\\Program Files", "Program Files"},
      {"\\", "C:\\", nullptr},
  };
  for (const Case& k : cases) {
    char buf[MAX_PATH];
    // On success part points into buf, at the last component.
    LPSTR part = nullptr;
    EXPECT_EQ(std::strlen(k.out), GetFullPathNameA(k.in, sizeof buf, buf, &part)) << k.in;
    EXPECT_STREQ(k.out, buf);
    if (k.file_part) {
      ASSERT_NE(nullptr, part) << k.in;
      EXPECT_STREQ(k.file_part, part);
    } else {
      EXPECT_EQ(nullptr, part) << k.in;
    }
  }
  char tiny[4];
  // The full path has 18 characters, so 19 is the size needed; four bytes are far too few.
  EXPECT_EQ(std::strlen("C:\\Program Files\\a") + 1, GetFullPathNameA("a", sizeof tiny, tiny, nullptr));
}

}  // namespace
