// LoadStringA of one string from a table held in fourteen languages, for a
// user whose language needs the fallback (de_DE -> 0x0007) and for Japanese
// (a double-byte code page).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "resources/resources.h"
#include "text/locale.h"

namespace {

void load_string(benchmark::State& state, const char* locale) {
  ::setenv("LC_ALL", locale, 1);
  lumatap::reload_locale();
  char buffer[260];
  if (LoadStringA(nullptr, 101, buffer, sizeof buffer) == 0) state.SkipWithError("string 101 missing");
  for (auto _ : state) {
    int n = LoadStringA(nullptr, 101, buffer, sizeof buffer);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(buffer);
  }
}
BENCHMARK_CAPTURE(load_string, german, "de_DE.UTF-8");
BENCHMARK_CAPTURE(load_string, japanese, "ja_JP.UTF-8");
BENCHMARK_CAPTURE(load_string, english, "en_US.UTF-8");

}  // namespace

BENCHMARK_MAIN();
