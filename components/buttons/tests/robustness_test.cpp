// Several processes change the user's hive at once: two pages' worth of
// button configuration objects, a program writing through the registry API,
// and the key service reading targets for presses. Nothing may be lost and
// no reader may ever see a title beside another setting's path.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "buttons.h"
#include "buttons_fixture.h"
#include "keyd_socket.h"
#include "process.h"
#include "registry/registry.h"
#include "settings.h"
#include "wait.h"

namespace lumatap::buttons::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRounds = 100;
const char* const kOtherKey = "Software\\Lumatap Robustness";

std::string title_of(int id, int round) {
  return "Button " + std::to_string(id) + " #" + std::to_string(round);
}
std::string path_of(int id, int round) {
  return "C:\\Robust\\" + std::to_string(id) + "\\" + std::to_string(round) + ".exe";
}

// The round a pair was written in, -1 for the original, -2 for a torn pair.
int round_of(int id, const ButtonSetting& s) {
  if (s.title == "Original " + std::to_string(id)) return s.path == "C:\\Original.exe" ? -1 : -2;
  const std::string prefix = "Button " + std::to_string(id) + " #";
  if (s.title.rfind(prefix, 0) != 0) return -2;
  int round = std::atoi(s.title.c_str() + prefix.size());
  return s.path == path_of(id, round) ? round : -2;
}

// The fixture's installation without the component runtime: each child
// starts its own, as a separate program would.
class ConcurrentWriters : public ButtonsTest {
 protected:
  void SetUp() override {
    runtime_ = prefix_ + "/run";
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
    ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::setenv("LUMATAP_SHELL_LOG", (prefix_ + "/shell.log").c_str(), 1);
    ::unsetenv("DISPLAY");
    for (REFCLSID clsid : {std::cref(CLSID_ButtonConfig), std::cref(CLSID_ButtonAdvisor)}) {
      std::string key = "CLSID\\" + com::guid_to_string(clsid) + "\\InprocServer32";
      std::string dll = bin_dir() + "/libbuttons.so";
      ASSERT_EQ(
          RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, dll.c_str(), static_cast<DWORD>(dll.size())),
          ERROR_SUCCESS);
    }
    for (int id : {201, 202, 203, 204, 205})
      write_original(id, simple("Original " + std::to_string(id), "C:\\Original.exe", true, true));
  }
  void TearDown() override {
    for (pid_t pid : children_) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    keyd_.terminate();
    keyd_.ends(20s);  // else killed
  }

  // Runs body in a child process; its exit code is its verdict.
  pid_t spawn(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
      std::fflush(stdout);
      ::_exit(body());
    }
    children_.push_back(pid);
    return pid;
  }
  // The exit code of a child, 128 + signal when it was killed.
  int verdict(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::erase(children_, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::vector<pid_t> children_;
  lumatap::test::Process keyd_;
};

// One page's writes: a configuration object per button, Title then Path.
int write_through_objects(std::vector<int> ids) {
  if (CoInitialize(nullptr) != S_OK) return 10;
  std::map<int, IDispatch*> objects;
  for (int id : ids) {
    IDispatch* d = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ButtonConfig, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&d))) ||
        !d)
      return 11;
    if (put_text(d, "ButtonID", std::to_string(id)) != S_OK) return 12;
    objects[id] = d;
  }
  for (int round = 0; round < kRounds; ++round)
    for (int id : ids) {
      if (put_text(objects[id], "Title", title_of(id, round)) != S_OK) return 13;
      if (put_text(objects[id], "Path", path_of(id, round)) != S_OK) return 14;
      // What the page reads back at once is what it wrote.
      if (get_text(objects[id], "Title") != title_of(id, round)) return 15;
    }
  for (auto& [id, d] : objects) d->Release();
  CoUninitialize();
  return 0;
}

// Another program of the user's: values set one by one through the API.
int write_through_registry_api() {
  for (int round = 0; round < kRounds; ++round) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kOtherKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return 20;
    DWORD value = static_cast<DWORD>(round);
    std::string text = "text " + std::to_string(round);
    LONG a = RegSetValueExA(key, "Round", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    LONG b = RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    if (a != ERROR_SUCCESS || b != ERROR_SUCCESS) return 21;
  }
  return 0;
}

// Reads every written button's pair while the writers run: never torn, and
// never older than a pair already seen (an older one would be a lost write).
int watch_pairs(const std::string& stop_file, const std::vector<int>& ids) {
  std::map<int, int> latest;
  for (int id : ids) latest[id] = -1;
  int reads = 0;
  while (!fs::exists(stop_file) || reads < 20) {
    for (int id : ids) {
      int round = round_of(id, effective_setting(id));
      if (round == -2) {
        auto s = effective_setting(id);
        std::fprintf(stderr, "torn pair of %d: \"%s\" / \"%s\"\n", id, s.title.c_str(), s.path.c_str());
        return 30;
      }
      if (round < latest[id]) {
        std::fprintf(stderr, "%d went back from round %d to %d\n", id, latest[id], round);
        return 31;
      }
      latest[id] = round;
    }
    ++reads;
  }
  return 0;
}

TEST_F(ConcurrentWriters, TwoPagesAProgramAndTheKeyServiceLoseNothing) {
  // The key service reads a target for every press while the hive changes.
  keyd_ = lumatap::test::start({bin_dir() + "/lumatap-keyd"}, {.log = prefix_ + "/keyd.log"});
  fs::path socket = keyd::socket_path();
  ASSERT_TRUE(lumatap::test::wait_until("the key service's socket " + socket.string(),
                                        [&] { return fs::exists(socket); }));

  const std::string stop = prefix_ + "/stop";
  const std::string presses_out = prefix_ + "/presses.txt";
  pid_t watcher = spawn([&] { return watch_pairs(stop, {201, 202, 203, 204}); });
  pid_t page_a = spawn([] { return write_through_objects({201, 202}); });
  pid_t page_b = spawn([] { return write_through_objects({203, 204}); });
  pid_t program = spawn(write_through_registry_api);
  pid_t presser = spawn([&] {
    std::string press = bin_dir() + "/press";
    for (int i = 0; !fs::exists(stop) || i < 8; ++i)
      std::ofstream(presses_out, std::ios::app)
          << lumatap::test::run({press, std::to_string(201 + i % 4)}).out;
    return 0;
  });

  EXPECT_EQ(verdict(page_a), 0);
  EXPECT_EQ(verdict(page_b), 0);
  EXPECT_EQ(verdict(program), 0);
  std::ofstream(stop).put('\n');
  EXPECT_EQ(verdict(watcher), 0) << "a reader saw a torn or an older pair";
  EXPECT_EQ(verdict(presser), 0);

  // Every last pair is there, as a process that starts now reads it.
  ASSERT_EQ(0, verdict(spawn([&] {
              for (int id : {201, 202, 203, 204}) {
                auto s = user_setting(id);
                if (!s || s->title != title_of(id, kRounds - 1) || s->path != path_of(id, kRounds - 1)) {
                  std::fprintf(stderr, "%d: \"%s\" / \"%s\"\n", id, s ? s->title.c_str() : "(none)",
                               s ? s->path.c_str() : "(none)");
                  return 1;
                }
              }
              HKEY key = nullptr;
              if (RegOpenKeyExA(HKEY_CURRENT_USER, kOtherKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 2;
              DWORD round = 0, size = sizeof round;
              char text[64] = {};
              DWORD text_size = sizeof text;
              bool ok = RegQueryValueExA(key, "Round", nullptr, nullptr, reinterpret_cast<BYTE*>(&round),
                                         &size) == ERROR_SUCCESS &&
                        RegQueryValueExA(key, "Text", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                                         &text_size) == ERROR_SUCCESS;
              RegCloseKey(key);
              if (!ok || round != kRounds - 1 || std::string(text) != "text " + std::to_string(kRounds - 1))
                return 3;
              return 0;
            })))
      << "a last write is missing";
  // The originals under the machine hive are untouched.
  for (int id : {201, 202, 203, 204})
    EXPECT_EQ(original_setting(id)->title, "Original " + std::to_string(id));

  // Every press found a whole target: an original or one that was written.
  std::ifstream presses(presses_out);
  std::string line;
  int answered = 0;
  while (std::getline(presses, line)) {
    ++answered;
    // The targets do not exist, so starting them fails; "nothing" would mean no target was read.
    EXPECT_EQ(line, "failed");
  }
  EXPECT_GE(answered, 8);
  std::ifstream shell(prefix_ + "/shell.log");
  const std::regex target(
      R"re(ShellExecuteA file="C:\\\\(Original\.exe|Robust\\\\20[1-4]\\\\[0-9]+\.exe)" .*)re");
  int launched = 0;
  while (std::getline(shell, line)) {
    ++launched;
    EXPECT_TRUE(std::regex_match(line, target)) << line;
  }
  EXPECT_EQ(launched, answered);
}

}  // namespace
}  // namespace lumatap::buttons::test
