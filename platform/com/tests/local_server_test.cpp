// Local servers across processes, with a real server program: creation through
// LocalServer32, single use, the end of the server with its last object or its
// client, stale registrations, and the parsers of what a client reads.
#include "com/local_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "com/com.h"
#include "com/local_server_internal.h"
#include "process.h"
#include "registry/registry.h"
#include "remoting/remoting.h"
#include "temp_dir.h"
#include "wait.h"

using namespace lumatap::com::local_server;

namespace {

constexpr CLSID kTestClass = {0x6c0a5e21, 0x3b1d, 0x4f0e, {0x9a, 0x51, 0x2d, 0x7c, 0x8e, 0x40, 0xb6, 0xa1}};

std::string bin(const char* name) {
  const char* dir = std::getenv("LUMATAP_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/bin/" + name;
}

using lumatap::test::alive;
using lumatap::test::read_file;
using namespace std::chrono_literals;

// How long a server may take to end once its last client has gone.
constexpr auto kServerEnds = 10s;

// One private prefix, runtime folder and server log for the whole program.
class LocalServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_.emplace("ls");
    root = dir_->path().string();
    ::setenv("LUMATAP_PREFIX", (root + "/prefix").c_str(), 1);
    ::mkdir((root + "/prefix").c_str(), 0700);
    ::mkdir((root + "/run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    ::setenv("LUMATAP_TEST_SERVER_LOG", (root + "/server.log").c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  void TearDown() override { dir_.reset(); }
  std::string root;

 private:
  std::optional<lumatap::test::TempDir> dir_;
};
LocalServerEnvironment* env = nullptr;
[[maybe_unused]] auto* const registered_env =
    ::testing::AddGlobalTestEnvironment(env = new LocalServerEnvironment);

long call_pid(IDispatch* d) {
  std::u16string name = u"Pid";
  LPOLESTR names[] = {name.data()};
  DISPID id = 0;
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  VARIANT r;
  VariantInit(&r);
  EXPECT_EQ(d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr), S_OK);
  return r.vt == VT_I4 ? r.lVal : 0;
}

class LocalServerJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    // The server's own stand-alone start writes its class entries.
    ASSERT_EQ(lumatap::test::run({bin("lumatap_localserver_testserver")}).exit_code, 0);
  }
  IDispatch* create(HRESULT expect = S_OK) {
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"LumatapTest.LocalObject", &clsid), S_OK);
    IDispatch* d = nullptr;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)),
        expect);
    return d;
  }
  std::string log() { return read_file(env->root + "/server.log"); }
};

TEST_F(LocalServerJourney, ProgIdStartsTheRegisteredProgramWithEmbeddingAndReleaseEndsIt) {
  IDispatch* d = create();
  ASSERT_NE(d, nullptr);
  long pid = call_pid(d);
  ASSERT_GT(pid, 0);
  EXPECT_NE(pid, ::getpid());
  EXPECT_NE(log().find(std::to_string(pid) + " start -Embedding\n"), std::string::npos) << log();
  EXPECT_TRUE(alive(pid));
  d->Release();
  EXPECT_TRUE(lumatap::test::ends(pid, kServerEnds)) << log();
  EXPECT_NE(log().find(std::to_string(pid) + " object-destroyed"), std::string::npos);
  EXPECT_NE(log().find(std::to_string(pid) + " exit"), std::string::npos);
}

TEST_F(LocalServerJourney, SingleUseServesOneCreationSoASecondClientGetsASecondProcess) {
  IDispatch* first = create();
  IDispatch* second = create();
  ASSERT_TRUE(first && second);
  long a = call_pid(first), b = call_pid(second);
  EXPECT_NE(a, b);
  EXPECT_TRUE(alive(a));
  EXPECT_TRUE(alive(b));
  first->Release();
  EXPECT_TRUE(lumatap::test::ends(a, kServerEnds));
  EXPECT_TRUE(alive(b));  // each process ends with its own client only
  second->Release();
  EXPECT_TRUE(lumatap::test::ends(b, kServerEnds));
}

TEST_F(LocalServerJourney, AStaleRegistrationOfADeadServerIsRemovedAndAServerStarted) {
  std::string dir = lumatap::com::remoting::private_runtime_dir();
  // A process that has ended, and a socket nobody listens on.
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  std::string socket_name = "class-" + lumatap::com::guid_to_string(kTestClass) + ".1-1.sock";
  std::ofstream(dir + "/" + socket_name) << "";
  std::ofstream(dir + "/" + registration_name(kTestClass))
      << format_registration({socket_name, "00112233445566778899aabbccddeeff", dead});
  IDispatch* d = create();
  ASSERT_NE(d, nullptr);
  long pid = call_pid(d);
  EXPECT_NE(pid, dead);
  EXPECT_NE(::access((dir + "/" + socket_name).c_str(), F_OK), 0);
  d->Release();
  EXPECT_TRUE(lumatap::test::ends(pid, kServerEnds));
}

TEST_F(LocalServerJourney, KillingTheClientReleasesItsObjectsAndEndsTheServer) {
  const std::string out_path = env->root + "/client.out";
  std::remove(out_path.c_str());
  lumatap::test::Process client = lumatap::test::start(
      {bin("automate"), "create", "LumatapTest.LocalObject", "--until-stdin-closes", "--call", "Pid"},
      {.log = out_path, .input_pipe = true});
  std::string text;
  auto answered = [&] {
    text = read_file(out_path);
    return text.find("result ") != std::string::npos && text.back() == '\n';
  };
  ASSERT_TRUE(
      lumatap::test::wait_until("the client's answer", 10s, [&] { return answered() || !client.running(); }));
  ASSERT_EQ(text.rfind("created\nresult ", 0), 0u) << text;
  long pid = std::stol(text.substr(text.find("result ") + 7));
  EXPECT_TRUE(alive(pid));
  client.kill();
  EXPECT_TRUE(lumatap::test::ends(pid, kServerEnds)) << log();
  EXPECT_NE(log().find(std::to_string(pid) + " object-destroyed"), std::string::npos);
}

TEST_F(LocalServerJourney, AutomateCallsAndReleases) {
  lumatap::test::Output o =
      lumatap::test::run({bin("automate"), "create", "LumatapTest.LocalObject", "--call", "Echo", "hello"});
  EXPECT_EQ(o.exit_code, 0) << o.err;
  EXPECT_EQ(o.out, "created\nresult hello\nreleased\n");
}

TEST(LocalServerFailures, CodesOfTheRuntime) {
  struct Case {
    const char* name;
    const char* local_server;  // nullptr: no LocalServer32 entry
    HRESULT expect;
  } cases[] = {
      {"no class entry", nullptr, REGDB_E_CLASSNOTREG},
      {"program missing", "/nonexistent/server.exe", CO_E_APPNOTFOUND},
      {"empty entry", "", CO_E_APPNOTFOUND},
      {"ends without registering", "/bin/true", CO_E_SERVER_EXEC_FAILURE},
  };
  DWORD n = 0x1000;
  for (const Case& c : cases) {
    CLSID clsid = {0x7d000000 + n++, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::string key = "CLSID\\" + lumatap::com::guid_to_string(clsid);
    if (c.local_server) {
      ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, (key + "\\LocalServer32").c_str(), REG_SZ, c.local_server,
                             static_cast<DWORD>(std::strlen(c.local_server))),
                ERROR_SUCCESS);
    }
    IDispatch* d = nullptr;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)),
        c.expect)
        << c.name;
    EXPECT_EQ(d, nullptr);
  }
}

TEST(LocalServerRegistration, ArgumentChecksAndRevocation) {
  DWORD cookie = 7;
  EXPECT_EQ(CoRegisterClassObject(kTestClass, nullptr, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie),
            E_INVALIDARG);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(CoRevokeClassObject(12345), CO_E_OBJNOTREG);
}

// ---------------------------------------------------------------------------

TEST(RegistrationFile, RoundTripAndDamage) {
  Registration r{"class-{6C0A5E21-3B1D-4F0E-9A51-2D7C8E40B6A1}.42-1.sock", "00ff", 42};
  auto back = parse_registration(format_registration(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->socket_name, r.socket_name);
  EXPECT_EQ(back->token, r.token);
  EXPECT_EQ(back->pid, 42);
  const std::string good = format_registration(r);
  const char* bad[] = {
      "",
      "lumatap-local-server 2\nsocket a.sock\ntoken 00\npid 1\n",
      "lumatap-local-server 1\nsocket a.sock\ntoken 00\npid 1",  // cut short
      "lumatap-local-server 1\nsocket ../a.sock\ntoken 00\npid 1\n",
      "lumatap-local-server 1\nsocket dir/a.sock\ntoken 00\npid 1\n",
      "lumatap-local-server 1\nsocket a.socket\ntoken 00\npid 1\n",
      "lumatap-local-server 1\nsocket a.sock\ntoken xyz\npid 1\n",
      "lumatap-local-server 1\nsocket a.sock\ntoken 00\npid 0\n",
      "lumatap-local-server 1\nsocket a.sock\ntoken 00\npid 12x\n",
      "lumatap-local-server 1\nsocket a.sock\ntoken 00\n",
      "lumatap-local-server 1\nsocket a.sock\nsocket b.sock\ntoken 00\npid 1\n",
      "lumatap-local-server 1\nsocket a.sock\ntoken 00\npid 1\nextra 1\n",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_registration(text)) << text;
  EXPECT_FALSE(parse_registration(good + std::string(kMaxRegistrationFile, 'x')));
}

TEST(ServerCommand, SplitsProgramAndArguments) {
  auto exists = [](const std::string& p) {
    return p == "C:\\Program Files\\App\\server.exe" || p == "C:\\Program" || p == "/usr/bin/srv";
  };
  struct Case {
    const char* value;
    const char* program;
    std::vector<std::string> args;
  } cases[] = {
      {"/usr/bin/srv", "/usr/bin/srv", {}},
      {"  /usr/bin/srv  ", "/usr/bin/srv", {}},
      {"\"C:\\Program Files\\App\\server.exe\" /x \"a b\"",
       "C:\\Program Files\\App\\server.exe",
       {"/x", "a b"}},
      // Unquoted: the longest existing prefix, never a planted shorter one.
      {"C:\\Program Files\\App\\server.exe", "C:\\Program Files\\App\\server.exe", {}},
      {"C:\\Program Files\\App\\server.exe -a  b", "C:\\Program Files\\App\\server.exe", {"-a", "b"}},
      {"C:\\missing.exe -a", "C:\\missing.exe", {"-a"}},
  };
  for (const Case& c : cases) {
    auto cmd = parse_server_command(c.value, exists);
    ASSERT_TRUE(cmd) << c.value;
    EXPECT_EQ(cmd->program, c.program) << c.value;
    EXPECT_EQ(cmd->args, c.args) << c.value;
  }
  for (const char* bad : {"", "   ", "\"open", "\"\" x"})
    EXPECT_FALSE(parse_server_command(bad, exists)) << bad;
  EXPECT_FALSE(parse_server_command(std::string(kMaxCommandLine + 1, 'a'), exists));
}

}  // namespace
