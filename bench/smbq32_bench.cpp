// One refresh of the machine information viewer: DMIInit, the seven queries
// into one 128-byte buffer, DMIFree, reading a dump file each time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "smbq32.h"

static void BM_ViewerRefresh(benchmark::State& state) {
  setenv("SMBQ32_DUMP", SMBQ32_BENCH_DUMP, 1);
  char buffer[128];
  int major = 0, minor = 0;
  if (!DMIInit()) {
    state.SkipWithError("cannot read " SMBQ32_BENCH_DUMP);
    return;
  }
  DMIFree();
  for (auto _ : state) {
    DMIInit();
    DMIGetBIOSVendor(buffer, sizeof buffer);
    DMIGetBIOSVersion(buffer, sizeof buffer);
    DMIGetBIOSRelDate(buffer, sizeof buffer);
    DMIGetDLLVersion(&major, &minor);
    std::snprintf(buffer, sizeof buffer, "%d.%d", major, minor);
    benchmark::DoNotOptimize(DMIIsKetrelMachine());
    DMIGetBsBrdProductName(buffer, sizeof buffer);
    DMIGetSysSerialNum(buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
    DMIFree();
  }
}
BENCHMARK(BM_ViewerRefresh);

BENCHMARK_MAIN();
