// Registry read costs: one value of an unchanged hive of 10,000 keys (every
// call still checks the file), and the first read after the file was
// replaced, as another program's write replaces it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "registry/hive.h"
#include "registry/registry.h"

namespace {

namespace fs = std::filesystem;
using lumatap::hive::Key;

const char* const kConfigure = "Software\\Ketrel\\Ketrel Lumatap Button Support\\Brisklet\\Configure";

class Prefix {
 public:
  Prefix() {
    char tmpl[] = "/tmp/lumatap-registry-bench-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ::setenv("LUMATAP_PREFIX", dir_.c_str(), 1);
  }
  ~Prefix() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string hive() const { return dir_ + "/system.reg"; }

 private:
  std::string dir_;
};

// A machine hive of `keys` keys, each with a text and a number, plus the configuration key.
Key make_tree(int keys, std::size_t text_size) {
  Key root;
  Key& bench = lumatap::hive::create_path(root, "Software\\Bench");
  for (int i = 0; i < keys; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Group%03d", i / 100);
    Key& k = bench.child(name).child("Key" + std::to_string(i));
    k.set_value("Text", 1, std::string(text_size, 't') + '\0');
    k.set_value("Number", 4, std::string("\x01\0\0\0", 4));
  }
  lumatap::hive::create_path(root, kConfigure).set_value("Machine Type", 1, std::string("portable6\0", 10));
  return root;
}

void write_hive(const std::string& path, const Key& root) {
  std::string text;
  lumatap::hive::write(root, "HKEY_LOCAL_MACHINE", text);
  std::string tmp = path + ".new";
  std::ofstream(tmp, std::ios::binary) << text;
  fs::rename(tmp, path);
}

void BM_QueryValueUnchangedHive10000Keys(benchmark::State& state) {
  Prefix prefix;
  write_hive(prefix.hive(), make_tree(10000, 8));
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    state.SkipWithError("open failed");
    return;
  }
  char buf[64];
  for (auto _ : state) {
    DWORD size = sizeof buf;
    LONG r = RegQueryValueExA(key, "Machine Type", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    benchmark::DoNotOptimize(r);
  }
  RegCloseKey(key);
}
BENCHMARK(BM_QueryValueUnchangedHive10000Keys);

void BM_FirstReadAfterChange1MiBHive(benchmark::State& state) {
  Prefix prefix;
  Key tree = make_tree(10000, 17);
  std::string text;
  lumatap::hive::write(tree, "HKEY_LOCAL_MACHINE", text);
  state.counters["hive_bytes"] = static_cast<double>(text.size());
  write_hive(prefix.hive(), tree);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigure, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    state.SkipWithError("open failed");
    return;
  }
  Key& configure = *lumatap::hive::find_path(tree, kConfigure);
  char buf[64];
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    configure.set_value("Machine Type", 1, "portable" + std::to_string(n++ % 10) + '\0');
    write_hive(prefix.hive(), tree);
    state.ResumeTiming();
    DWORD size = sizeof buf;
    LONG r = RegQueryValueExA(key, "Machine Type", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    benchmark::DoNotOptimize(r);
  }
  RegCloseKey(key);
  state.SetLabel("replaced by rename before each read");
}
BENCHMARK(BM_FirstReadAfterChange1MiBHive)->Unit(benchmark::kMillisecond);

}  // namespace
