// Mapping DOS paths to Unix paths on a private installation folder whose
// folders are spelt in a different case from the DOS path.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/paths.h"

namespace fs = std::filesystem;

namespace {

struct Prefix {
  fs::path dir;
  Prefix() {
    dir = fs::temp_directory_path() / ("lumatap-paths-bench-" + std::to_string(getpid()));
    fs::path p = dir / "drive_c";
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}) {
      p /= name;
      fs::create_directories(p);
      // Siblings, so a lookup has a real listing to search.
      for (int i = 0; i < 40; ++i)
        fs::create_directories(p.parent_path() / ("Sibling Folder " + std::to_string(i)));
    }
    std::ofstream(p / "Foxtrot.txt") << "x";
    setenv("LUMATAP_PREFIX", dir.c_str(), 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
  }
  ~Prefix() { fs::remove_all(dir); }
};

Prefix& prefix() {
  static Prefix p;
  return p;
}

void map(benchmark::State& state, const char* dos) {
  prefix();
  for (auto _ : state) {
    auto unix_path = lumatap::dos_to_unix(dos);
    if (!unix_path || !fs::exists(*unix_path)) state.SkipWithError("mapping failed");
    benchmark::DoNotOptimize(unix_path);
  }
}

void BM_DosToUnixOtherCase(benchmark::State& state) {
  map(state, "C:\\ALPHA\\bravo\\CHARLIE\\delta\\ECHO\\foxtrot.TXT");
}
BENCHMARK(BM_DosToUnixOtherCase);

void BM_DosToUnixExactCase(benchmark::State& state) {
  map(state, "C:\\Alpha\\Bravo\\Charlie\\Delta\\Echo\\Foxtrot.txt");
}
BENCHMARK(BM_DosToUnixExactCase);

void BM_UnixToDos(benchmark::State& state) {
  std::string unix_path = (prefix().dir / "drive_c/Alpha/Bravo/Charlie/Delta/Echo/Foxtrot.txt").string();
  for (auto _ : state) benchmark::DoNotOptimize(lumatap::unix_to_dos(unix_path));
}
BENCHMARK(BM_UnixToDos);

}  // namespace
