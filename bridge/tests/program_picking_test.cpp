// isExecutable against real files of a temporary installation, and
// shellExecute starting a real program that records how it was started.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "ProgramPicking.h"
#include "files/paths.h"
#include "prefix_fixture.h"
#include "shell/shelllink_format.h"
#include "temp_dir.h"
#include "wait.h"

namespace {

namespace fs = std::filesystem;

using lumatap::test::read_file;

class PickingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix.install_recorder("windows/notepad.exe");
    prefix.install_recorder("Program Files/My App/recorder.exe");
    prefix.install_recorder("Program Files/My App/run.exe");
    prefix.install_recorder("Files/tool");
    prefix.write_file("Files/SETUP.EXE.BAK", "backup");
    prefix.write_file("Files/notes.memo", "memo");
    prefix.write_file("Files/data.xyz", "data");
    prefix.write_file("Files/link.lnk", "not even a sound link");
    prefix.write_file("Files/a;b $(x) c.memo", "odd name");
    prefix.write_file("Files/a \"b\".memo", "quotes");
    // A document kind opened by the recording program.
    ASSERT_TRUE(
        prefix.import("[HKEY_LOCAL_MACHINE\\Software\\Classes\\.memo]\n@=\"memofile\"\n"
                      "[HKEY_LOCAL_MACHINE\\Software\\Classes\\memofile\\shell\\open\\command]\n"
                      "@=\"\\\"C:\\\\Program Files\\\\My App\\\\recorder.exe\\\" --doc \\\"%1\\\"\"\n"));
    out = prefix.dir() + "/recorder.out";
    log = prefix.dir() + "/shell.log";
    ::setenv("LUMATAP_RECORDER_OUT", out.c_str(), 1);
    ::setenv("LUMATAP_SHELL_LOG", log.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("LUMATAP_RECORDER_OUT");
    ::unsetenv("LUMATAP_SHELL_LOG");
  }

  // The records of started programs once `count` have finished writing.
  std::vector<std::string> wait_for_records(size_t count) {
    std::vector<std::string> records;
    EXPECT_TRUE(lumatap::test::wait_until(std::to_string(count) + " record(s) of started programs in " + out, [&] {
      records.clear();
      std::string text = read_file(out);
      size_t pos = 0, end;
      while ((end = text.find("--\n", pos)) != std::string::npos) {
        records.push_back(text.substr(pos, end - pos));
        pos = end + 3;
      }
      return records.size() >= count;
    }));
    return records;
  }

  bridge_test::TempPrefix prefix;
  std::string out;
  std::string log;
};

TEST_F(PickingTest, IsExecutableAgainstRealFiles) {
  // A bare name found only along the search path.
  std::string bin = prefix.dir() + "/pathbin";
  fs::create_directories(bin);
  fs::copy_file(bridge_test::binary_dir() + "/bin/lumatap_shell_execute_recorder", bin + "/lumatapbareprog");
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (bin + ":" + old_path).c_str(), 1);

  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {
      {"C:\\windows\\notepad.exe", true},
      {"c:\\WINDOWS\\Notepad.EXE", true},                  // upper-cased before the test
      {"c:\\windows\\notepad.exe /p", true},               // the argument is cut off
      {"C:\\Program Files\\My App\\run.exe a b c", true},  // after three cuts
      {"C:\\Files\\SETUP.EXE.BAK", true},                  // .EXE anywhere after the last backslash
      {"C:\\Files\\notes.memo", true},                     // a registered program
      {"C:\\Files\\notes.memo --flag", true},
      {"C:\\Files\\data.xyz", false},  // no program for it
      {"C:\\Files\\link.lnk", true},   // a shortcut file, whatever is inside
      {"C:\\Files\\tool", true},       // a program of this system without extension
      {"C:\\Files\\a;b $(x) c.memo", true},
      {"C:\\Files\\a \"b\".memo", false},  // no file name may hold quotes
      {"", false},
      {"lumatapbareprog", false},  // not in the current directory
      {"C:\\Files\\missing.exe", false},
      {"C:\\Files\\missing.exe C:\\windows\\notepad.exe", false},
      {"C:\\Files", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsExecutableText(c.text) != FALSE, c.expected) << c.text;
  ::setenv("PATH", old_path.c_str(), 1);
}

// Each call looks at the disk afresh: what changed since the last call counts,
// in the folder of the program and in the folders above it.
TEST_F(PickingTest, IsExecutableSeesChangesBetweenCalls) {
  // A listing read within a clock tick (20 ms) of its folder's last change
  // is used only once; these steps are about kept ones.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  struct Step {
    const char* label;
    void (*change)(const bridge_test::TempPrefix& p);
    const char* text;
    bool expected;
  };
  const Step steps[] = {
      {"before", [](const bridge_test::TempPrefix&) {}, "C:\\Files\\late.exe one two", false},
      {"created", [](const bridge_test::TempPrefix& p) { p.write_file("Files/late.exe", "x"); },
       "C:\\Files\\late.exe one two", true},
      {"removed", [](const bridge_test::TempPrefix& p) { fs::remove(p.drive_c() + "/Files/late.exe"); },
       "C:\\Files\\late.exe one two", false},
      {"folder before", [](const bridge_test::TempPrefix&) {}, "C:\\New Folder\\app.exe a b", false},
      {"folder created", [](const bridge_test::TempPrefix& p) { p.write_file("New Folder/app.exe", "x"); },
       "C:\\New Folder\\app.exe a b", true},
      {"folder renamed",
       [](const bridge_test::TempPrefix& p) {
         fs::rename(p.drive_c() + "/New Folder", p.drive_c() + "/Other");
       },
       "C:\\New Folder\\app.exe a b", false},
      {"document without a program",
       [](const bridge_test::TempPrefix& p) { p.write_file("Files/d.memo2", ""); }, "C:\\Files\\d.memo2 x",
       false},
      {"its program registered",
       [](const bridge_test::TempPrefix& p) {
         p.import("[HKEY_LOCAL_MACHINE\\Software\\Classes\\.memo2]\n@=\"memofile\"\n");
       },
       "C:\\Files\\d.memo2 x", true},
  };
  for (const Step& step : steps) {
    step.change(prefix);
    EXPECT_EQ(IsExecutableText(step.text) != FALSE, step.expected) << step.label;
  }
}

TEST_F(PickingTest, ShellExecuteStartsTheProgramInItsOwnFolder) {
  EXPECT_TRUE(ShellExecuteFile("C:\\Program Files\\My App\\recorder.exe", "one \"two three\" x;y $(id)"));
  auto records = wait_for_records(1);
  ASSERT_EQ(records.size(), 1u) << read_file(log);
  EXPECT_EQ(records[0], "cwd=" + prefix.drive_c() +
                            "/Program Files/My App\nfds=0\nsid=1\n"
                            "arg=one\narg=two three\narg=x;y\narg=$(id)\n");
}

TEST_F(PickingTest, ShellExecuteOpensDocumentsByTheirAssociation) {
  EXPECT_TRUE(ShellExecuteFile("C:\\Files\\a;b $(x) c.memo", ""));
  auto records = wait_for_records(1);
  ASSERT_EQ(records.size(), 1u) << read_file(log);
  // The name stays one argument, in DOS form, for our own program.
  EXPECT_EQ(records[0],
            "cwd=" + prefix.drive_c() + "/Files\nfds=0\nsid=1\narg=--doc\narg=C:\\Files\\a;b $(x) c.memo\n");
}

TEST_F(PickingTest, ShellExecuteFollowsShortcutFiles) {
  lumatap::ShellLinkData link;
  link.target = "C:\\Program Files\\My App\\recorder.exe";
  link.arguments = "from-link";
  link.working_dir = "C:\\Files";
  ASSERT_EQ(lumatap::save_shell_link("C:\\Files\\start.lnk", link), 0u);
  EXPECT_TRUE(ShellExecuteFile("C:\\Files\\start.lnk", ""));
  auto records = wait_for_records(1);
  ASSERT_EQ(records.size(), 1u) << read_file(log);
  EXPECT_EQ(records[0], "cwd=" + prefix.drive_c() + "/Files\nfds=0\nsid=1\narg=from-link\n");
}

TEST_F(PickingTest, ShellExecuteOfWhatCannotStartStartsNothing) {
  prefix.write_file("Files/local.url", "[InternetShortcut]\nURL=file:///bin/sh\n");
  std::string huge(100 * 1024, 'A');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Files\\missing.exe", ""},
      {"C:\\No Such Folder\\app.exe", ""},
      {"", ""},
      {"\\\\\\", ""},
      {"....", ""},
      {"C:\\Files\\data.xyz\"; C:\\windows\\notepad.exe", ""},
      {"C:\\Files\\local.url", ""},     // only web addresses leave a shortcut
      {"C:\\Files\\a \"b\".memo", ""},  // not a valid name
      {huge, ""},
      {"C:\\Files\\" + huge + ".exe", "x"},
  };
  for (const auto& [file, params] : cases) EXPECT_TRUE(ShellExecuteFile(file.c_str(), params.c_str()));
  // Nothing may start: a program started by mistake would have written by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(out)) << read_file(out);
  std::string text = read_file(log);
  EXPECT_EQ(text.find("run="), std::string::npos) << text;
}

TEST_F(PickingTest, ShellExecutePassesAHugeArgumentWhole) {
  std::string huge(100 * 1024, 'x');
  EXPECT_TRUE(ShellExecuteFile("C:\\Program Files\\My App\\recorder.exe", huge.c_str()));
  auto records = wait_for_records(1);
  ASSERT_EQ(records.size(), 1u) << read_file(log);
  EXPECT_NE(records[0].find("arg=" + huge + "\n"), std::string::npos);
}

}  // namespace
