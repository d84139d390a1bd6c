// getMachineType through IDispatch::Invoke on an unchanged hive (target: at
// most 5 us a call), and isExecutable of a four-word candidate whose program
// exists only after three cuts (target: at most 50 us).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ExternalUI.h"
#include "ProgramPicking.h"
#include "Settings.h"
#include "files/paths.h"

namespace {

namespace fs = std::filesystem;

class Prefix {
 public:
  Prefix() {
    char tmpl[] = "/tmp/lumatap-bridge-bench-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ::setenv("LUMATAP_PREFIX", dir_.c_str(), 1);
    fs::create_directories(dir_ + "/drive_c/Program Files/My App");
    std::ofstream(dir_ + "/system.reg") << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Ketrel\\Ketrel "
                                           "Lumatap Button Support\\Brisklet\\Configure]\n"
                                           "\"Machine Type\"=\"portable6\"\n\"Use Portal\"=dword:00000001\n";
    std::ofstream(dir_ + "/user.reg") << "REGEDIT4\n\n";
    std::ofstream(dir_ + "/drive_c/Program Files/My App/run.exe") << "program";
    lumatap::set_current_dos_directory("C:\\");
  }
  ~Prefix() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};

void BM_GetMachineTypeInvoke(benchmark::State& state) {
  Prefix prefix;
  auto* object = new CExternalUI;
  IDispatch* disp = object->GetIDispatch(FALSE);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"getMachineType")};
  DISPID id = 0;
  disp->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  for (auto _ : state) {
    VARIANT result;
    VariantInit(&result);
    disp->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.bstrVal);
    VariantClear(&result);
  }
  object->InternalRelease();
}
BENCHMARK(BM_GetMachineTypeInvoke);

// The same read without the dispatch layer, to tell the two costs apart.
void BM_ReadMachineTypeDirect(benchmark::State& state) {
  Prefix prefix;
  for (auto _ : state) {
    CString type = ReadMachineType();
    benchmark::DoNotOptimize(type.GetLength());
  }
}
BENCHMARK(BM_ReadMachineTypeDirect);

void BM_IsExecutableAfterThreeCuts(benchmark::State& state) {
  Prefix prefix;
  for (auto _ : state) {
    BOOL yes = IsExecutableText("C:\\Program Files\\My App\\run.exe first second third");
    if (!yes) state.SkipWithError("not executable");
    benchmark::DoNotOptimize(yes);
  }
}
BENCHMARK(BM_IsExecutableAfterThreeCuts);

}  // namespace
