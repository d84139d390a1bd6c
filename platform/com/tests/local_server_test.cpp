// Local servers across processes, with a real server program: creation through
// LocalServer32, single use, the end of the server with its last object or its
// client, stale registrations, and the parsers of what a client reads.
#include "com/local_server.h"

#include <fcntl.h>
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
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "com/com.h"
#include "com/local_server_internal.h"
#include "registry/registry.h"
#include "remoting/remoting.h"

using namespace lumatap::com::local_server;

namespace {

constexpr CLSID kTestClass = {0x6c0a5e21, 0x3b1d, 0x4f0e, {0x9a, 0x51, 0x2d, 0x7c, 0x8e, 0x40, 0xb6, 0xa1}};

std::string bin(const char* name) {
  const char* dir = std::getenv("LUMATAP_BINARY_DIR");
  return std::string(dir ? dir : ".") + "/bin/" + name;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool wait_for(const std::function<bool()>& done, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

bool gone(long pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return true;
  std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  std::size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

// One private prefix, runtime folder and server log for the whole program.
class LocalServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/lsXXXXXX";
    root = ::mkdtemp(tmpl);
    ::setenv("LUMATAP_PREFIX", (root + "/prefix").c_str(), 1);
    ::mkdir((root + "/prefix").c_str(), 0700);
    ::mkdir((root + "/run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    ::setenv("LUMATAP_TEST_SERVER_LOG", (root + "/server.log").c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  std::string root;
};
LocalServerEnvironment* env = nullptr;
[[maybe_unused]] auto* const registered_env =
    ::testing::AddGlobalTestEnvironment(env = new LocalServerEnvironment);

int run(const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    ASSERT_EQ(run({bin("lumatap_localserver_testserver")}), 0);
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
  std::string log() { return slurp(env->root + "/server.log"); }
};

TEST_F(LocalServerJourney, ProgIdStartsTheRegisteredProgramWithEmbeddingAndReleaseEndsIt) {
  IDispatch* d = create();
  ASSERT_NE(d, nullptr);
  long pid = call_pid(d);
  ASSERT_GT(pid, 0);
  EXPECT_NE(pid, ::getpid());
  EXPECT_NE(log().find(std::to_string(pid) + " start -Embedding\n"), std::string::npos) << log();
  EXPECT_FALSE(gone(pid));
  d->Release();
  EXPECT_TRUE(wait_for([&] { return gone(pid); })) << log();
  EXPECT_NE(log().find(std::to_string(pid) + " object-destroyed"), std::string::npos);
  EXPECT_NE(log().find(std::to_string(pid) + " exit"), std::string::npos);
}

TEST_F(LocalServerJourney, SingleUseServesOneCreationSoASecondClientGetsASecondProcess) {
  IDispatch* first = create();
  IDispatch* second = create();
  ASSERT_TRUE(first && second);
  long a = call_pid(first), b = call_pid(second);
  EXPECT_NE(a, b);
  EXPECT_FALSE(gone(a));
  EXPECT_FALSE(gone(b));
  first->Release();
  EXPECT_TRUE(wait_for([&] { return gone(a); }));
  EXPECT_FALSE(gone(b));  // each process ends with its own client only
  second->Release();
  EXPECT_TRUE(wait_for([&] { return gone(b); }));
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
  EXPECT_TRUE(wait_for([&] { return gone(pid); }));
}

TEST_F(LocalServerJourney, KillingTheClientReleasesItsObjectsAndEndsTheServer) {
  int out[2], in[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(in), 0);
  pid_t client = ::fork();
  if (client == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[1]);
    ::close(out[0]);
    std::string automate = bin("automate");
    ::execl(automate.c_str(), automate.c_str(), "create", "LumatapTest.LocalObject", "--until-stdin-closes",
            "--call", "Pid", nullptr);
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  std::string text;
  char buf[256];
  while (text.find("result ") == std::string::npos || text.back() != '\n') {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ASSERT_EQ(text.rfind("created\nresult ", 0), 0u) << text;
  long pid = std::stol(text.substr(text.find("result ") + 7));
  EXPECT_FALSE(gone(pid));
  ::kill(client, SIGKILL);
  ::waitpid(client, nullptr, 0);
  EXPECT_TRUE(wait_for([&] { return gone(pid); })) << log();
  EXPECT_NE(log().find(std::to_string(pid) + " object-destroyed"), std::string::npos);
  ::close(in[1]);
  ::close(out[0]);
}

TEST_F(LocalServerJourney, AutomateCallsAndReleases) {
  std::string out_path = env->root + "/automate.out";
  pid_t client = ::fork();
  if (client == 0) {
    int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    std::string automate = bin("automate");
    ::execl(automate.c_str(), automate.c_str(), "create", "LumatapTest.LocalObject", "--call", "Echo",
            "hello", nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(client, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(slurp(out_path), "created\nresult hello\nreleased\n");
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
