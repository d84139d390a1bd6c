// ShellExecuteA's and FindExecutableA's result codes over a small
// installation written here: a hive with associations and real files.
#include "shell/shell_execute.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "base/errors.h"
#include "files/paths.h"
#include "shell/helper_environment.h"
#include "shell/process.h"
#include "temp_dir.h"
#include "wait.h"

namespace {

namespace fs = std::filesystem;

using lumatap::test::read_file;

class ShellExecuteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir + "/drive_c/windows");
    fs::create_directories(dir + "/drive_c/Docs/Sub Dir");
    ::setenv("LUMATAP_PREFIX", dir.c_str(), 1);
    std::ofstream(dir + "/system.reg")
        << "REGEDIT4\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Classes\\.memo]\n@=\"memofile\"\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Classes\\memofile\\shell\\open\\command]\n"
           "@=\"C:\\\\windows\\\\rec.exe /open \\\"%1\\\" %*\"\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Classes\\.gone]\n@=\"gonefile\"\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Classes\\gonefile\\shell\\open\\command]\n"
           "@=\"C:\\\\windows\\\\missing.exe %1\"\n\n"
           "[HKEY_LOCAL_MACHINE\\Software\\Classes\\http\\shell\\open\\command]\n"
           "@=\"C:\\\\windows\\\\rec.exe --url %1\"\n";
    std::ofstream(dir + "/user.reg") << "REGEDIT4\n\n";
    fs::copy_file(std::string(std::getenv("LUMATAP_BINARY_DIR")) + "/bin/lumatap_shell_execute_recorder",
                  dir + "/drive_c/windows/rec.exe");
    std::ofstream(dir + "/drive_c/Docs/note.memo") << "memo";
    std::ofstream(dir + "/drive_c/Docs/plain.xyz") << "data";
    std::ofstream(dir + "/drive_c/Docs/fake.exe") << "MZ not ours";
    std::ofstream(dir + "/drive_c/Docs/old.gone") << "x";
    std::ofstream(dir + "/drive_c/Docs/Sub Dir/site.url")
        << "[InternetShortcut]\r\nURL=http://example.org/x\r\n";
    std::ofstream(dir + "/drive_c/Docs/bad.url") << "[InternetShortcut]\nURL=C:\\windows\\rec.exe\n";
    out = dir + "/rec.out";
    ::setenv("LUMATAP_RECORDER_OUT", out.c_str(), 1);
    lumatap::set_current_dos_directory("C:\\");
  }
  void TearDown() override { ::unsetenv("LUMATAP_RECORDER_OUT"); }
  // The record of the started program once it has finished writing it.
  std::string wait_for_record() {
    std::string text;
    EXPECT_TRUE(lumatap::test::wait_until("the started program's record in " + out,
                                          [&] { return (text = read_file(out)).find("--\n") != std::string::npos; }));
    return text;
  }
  lumatap::test::TempDir temp_{"shellexec"};
  std::string dir = temp_.path().string();
  std::string out;
};

TEST_F(ShellExecuteTest, FindExecutableByAssociationOrder) {
  struct Case {
    const char* file;
    const char* directory;
    INT_PTR code;  // 42 for success
    const char* program;
  };
  const Case cases[] = {
      {"C:\\windows\\rec.exe", nullptr, 42, "C:\\windows\\rec.exe"},  // a program is its own
      {"c:\\DOCS\\note.memo", nullptr, 42, "C:\\windows\\rec.exe"},
      {"note.memo", "C:\\Docs", 42, "C:\\windows\\rec.exe"},  // relative to the given folder
      {"note.memo", nullptr, SE_ERR_FNF, ""},                 // the current folder is C:\.
      {"C:\\Docs\\plain.xyz", nullptr, SE_ERR_NOASSOC, ""},
      {"C:\\Docs\\old.gone", nullptr, SE_ERR_NOASSOC, ""},  // its program is not there
      {"C:\\Docs\\missing.memo", nullptr, SE_ERR_FNF, ""},
      {"", nullptr, SE_ERR_FNF, ""},
      {"C:\\Docs\\*.memo", nullptr, SE_ERR_FNF, ""},
  };
  for (const auto& c : cases) {
    char result[MAX_PATH] = "untouched";
    INT_PTR code = lumatap::shell_result(FindExecutableA(c.file, c.directory, result));
    if (c.code == 42) {
      EXPECT_GT(code, 32) << c.file;
    } else {
      EXPECT_EQ(code, c.code) << c.file;
    }
    EXPECT_STREQ(result, c.program) << c.file;
  }
}

// A miss is the folder's answer at that moment, never a remembered one.
TEST_F(ShellExecuteTest, FindExecutableSeesFilesComeAndGo) {
  // A listing read within a clock tick (20 ms) of its folder's last change
  // is used only once; a kept one is what could remember a miss.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  char result[MAX_PATH];
  EXPECT_EQ(lumatap::shell_result(FindExecutableA("C:\\DOCS\\LATE.MEMO", nullptr, result)), SE_ERR_FNF);
  std::ofstream(dir + "/drive_c/Docs/Late.memo") << "memo";
  EXPECT_GT(lumatap::shell_result(FindExecutableA("C:\\DOCS\\LATE.MEMO", nullptr, result)), 32);
  fs::remove(dir + "/drive_c/Docs/Late.memo");
  EXPECT_EQ(lumatap::shell_result(FindExecutableA("C:\\DOCS\\LATE.MEMO", nullptr, result)), SE_ERR_FNF);
}

// What this process set for its own helpers stays out of the programs it
// starts; what the user had set reaches them unchanged.
TEST_F(ShellExecuteTest, StartedProgramsGetTheUsersEnvironment) {
  struct Case {
    const char* name;
    const char* users;  // the user's own value, or none
    const char* seen;   // the recorder's line
  };
  const Case cases[] = {
      {"LUMATAP_TEST_HELPER_ONLY", nullptr, "env LUMATAP_TEST_HELPER_ONLY unset\n"},
      {"LUMATAP_TEST_USERS_OWN", "mine", "env LUMATAP_TEST_USERS_OWN=mine\n"},
  };
  for (const auto& c : cases) {
    if (c.users) ::setenv(c.name, c.users, 1);
    lumatap::win32::set_helper_variable(c.name, "helper");
    EXPECT_STREQ(std::getenv(c.name), c.users ? c.users : "helper");
    ::setenv("LUMATAP_RECORDER_ENV", c.name, 1);
    fs::remove(out);
    ASSERT_GT(lumatap::shell_result(ShellExecuteA(nullptr, "open", "C:\\windows\\rec.exe", "", nullptr, 1)), 32);
    EXPECT_NE(wait_for_record().find(c.seen), std::string::npos) << c.name;
    ::unsetenv(c.name);
  }
  ::unsetenv("LUMATAP_RECORDER_ENV");
}

TEST_F(ShellExecuteTest, ResultCodesOfWhatCannotStart) {
  struct Case {
    const char* file;
    const char* directory;
    INT_PTR code;
  };
  const Case cases[] = {
      {"C:\\Docs\\missing.exe", nullptr, SE_ERR_FNF},       {"C:\\Nowhere\\app.exe", nullptr, SE_ERR_PNF},
      {"C:\\Docs\\fake.exe", nullptr, SE_ERR_ACCESSDENIED},  // not a program of this system
      {"C:\\Docs\\bad.url", nullptr, SE_ERR_NOASSOC},        // a shortcut to a local file is refused
      {"C:\\Docs\\old.gone", nullptr, SE_ERR_FNF},           // the program it names is missing
      {"C:\\windows\\rec.exe", "C:\\Nowhere", SE_ERR_PNF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lumatap::shell_result(ShellExecuteA(nullptr, "open", c.file, "", c.directory, 1)), c.code)
        << c.file;
  }
  EXPECT_EQ(lumatap::shell_result(ShellExecuteA(nullptr, "print", "C:\\windows\\rec.exe", "", nullptr, 1)),
            SE_ERR_NOASSOC);
  // Nothing may start: a program started by mistake would have written by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(out));
}

// A shortcut name on a FIFO or a device is not read: the call answers at once
// instead of waiting for a writer that never comes.
TEST_F(ShellExecuteTest, ShortcutsThatAreNoRegularFilesAnswerAtOnce) {
  const std::string docs = dir + "/drive_c/Docs/";
  for (const char* name : {"pipe.lnk", "pipe.url"}) ASSERT_EQ(::mkfifo((docs + name).c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", docs + "zero.lnk");
  fs::create_symlink("/dev/zero", docs + "zero.url");
  const struct {
    const char* file;
    const char* unix_name;
    INT_PTR code;
  } cases[] = {
      {"C:\\Docs\\pipe.lnk", "pipe.lnk", SE_ERR_FNF},
      {"C:\\Docs\\pipe.url", "pipe.url", SE_ERR_ACCESSDENIED},
      {"C:\\Docs\\zero.lnk", "zero.lnk", SE_ERR_FNF},
      {"C:\\Docs\\zero.url", "zero.url", SE_ERR_ACCESSDENIED},
  };
  for (const auto& c : cases) {
    std::promise<INT_PTR> result;
    std::future<INT_PTR> answer = result.get_future();
    std::thread call([&] {
      result.set_value(lumatap::shell_result(ShellExecuteA(nullptr, "open", c.file, "", nullptr, 1)));
    });
    bool answered = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(answered) << c.file << ": no answer within 10 s";
    if (!answered) {
      // A writer that comes and goes ends the blocked open, so the test can end.
      int fd = ::open((docs + c.unix_name).c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    call.join();
    if (answered) {
      EXPECT_EQ(answer.get(), c.code) << c.file;
    }
  }
}

TEST_F(ShellExecuteTest, DocumentCommandGetsFileAndParameters) {
  EXPECT_GT(lumatap::shell_result(ShellExecuteA(nullptr, nullptr, "note.memo", "p1 \"p 2\"", "C:\\Docs", 1)),
            32);
  EXPECT_EQ(wait_for_record(),
            "cwd=" + dir +
                "/drive_c/Docs\nfds=0\nsid=1\narg=/open\narg=C:\\Docs\\note.memo\narg=p1\narg=p 2\n--\n");
}

TEST_F(ShellExecuteTest, InternetShortcutOpensItsAddress) {
  EXPECT_GT(
      lumatap::shell_result(ShellExecuteA(nullptr, "open", "C:\\Docs\\Sub Dir\\site.url", "", nullptr, 1)),
      32);
  EXPECT_EQ(wait_for_record(),
            "cwd=" + dir + "/drive_c\nfds=0\nsid=1\narg=--url\narg=http://example.org/x\n--\n");
}

TEST_F(ShellExecuteTest, WinExecStartsAProgramWithItsArgumentsAndRefusesTheRest) {
  const struct {
    const char* line;
    UINT code;
  } refused[] = {{"C:\\Docs\\missing.exe", ERROR_FILE_NOT_FOUND},
                 {"C:\\Docs\\fake.exe -x", ERROR_BAD_FORMAT},
                 {"C:\\Docs", ERROR_BAD_FORMAT},
                 {"", ERROR_FILE_NOT_FOUND}};
  for (const auto& c : refused) EXPECT_EQ(WinExec(c.line, 0), c.code) << c.line;
  EXPECT_FALSE(fs::exists(out));

  EXPECT_GT(WinExec("\"c:\\WINDOWS\\rec.exe\" -v \"a b\"", 0), 31u);
  EXPECT_EQ(wait_for_record(),
            "cwd=" + fs::current_path().string() + "\nfds=0\nsid=1\narg=-v\narg=a b\n--\n");
}

// Typed without its scheme, an address still opens as one; a file of that name wins.
TEST_F(ShellExecuteTest, AnAddressWithoutItsSchemeOpensAsAWebAddress) {
  EXPECT_GT(lumatap::shell_result(ShellExecuteA(nullptr, "open", "www.example.org", "", nullptr, 1)), 32);
  EXPECT_EQ(wait_for_record(), "cwd=" + dir + "/drive_c\nfds=0\nsid=1\narg=--url\narg=http://www.example.org\n--\n");
  fs::remove(out);
  std::ofstream(dir + "/drive_c/Docs/www.notes.memo") << "memo";
  EXPECT_GT(lumatap::shell_result(ShellExecuteA(nullptr, "open", "www.notes.memo", "", "C:\\Docs", 1)), 32);
  EXPECT_EQ(wait_for_record(),
            "cwd=" + dir + "/drive_c/Docs\nfds=0\nsid=1\narg=/open\narg=C:\\Docs\\www.notes.memo\n--\n");
}

TEST_F(ShellExecuteTest, ACommandTextSplitsIntoTheFileItStartsAndItsParameters) {
  fs::create_directories(dir + "/drive_c/my tools");
  std::ofstream(dir + "/drive_c/my tools/app.exe") << "x";
  struct Case {
    const char* command;
    const char* file;
    const char* parameters;
  } cases[] = {
      {"C:\\windows\\rec.exe -q", "C:\\windows\\rec.exe", "-q"},
      {"c:\\WINDOWS\\rec.exe  -q  two", "c:\\WINDOWS\\rec.exe", "-q  two"},
      {"C:\\my tools\\app.exe /x /y", "C:\\my tools\\app.exe", "/x /y"},  // unquoted, the blank inside found
      {"\"C:\\my tools\\app.exe\" /x", "C:\\my tools\\app.exe", "/x"},
      {"\"C:\\my tools\\app.exe\"", "C:\\my tools\\app.exe", ""},
      {"\"C:\\my tools\\app.exe", "C:\\my tools\\app.exe", ""},  // no closing quote
      {"  C:\\windows\\rec.exe", "C:\\windows\\rec.exe", ""},
      {"C:\\Docs\\Sub Dir", "C:\\Docs\\Sub Dir", ""},
      {"C:\\missing\\app -q", "C:\\missing\\app -q", ""},  // nothing exists: the shell reports it
      {"www.example.org", "www.example.org", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    auto got = lumatap::split_file_and_parameters(c.command);
    EXPECT_EQ(got.file, c.file) << c.command;
    EXPECT_EQ(got.parameters, c.parameters) << c.command;
  }
}

}  // namespace
