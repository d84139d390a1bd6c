#include "installation.h"

#include <cstdlib>

namespace lumatap::test {
namespace fs = std::filesystem;

namespace {
fs::path from_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) throw std::runtime_error(std::string(name) + " is not set (run the test through ctest)");
  return v;
}

const char kButtons[] = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\";
const char kConfigure[] = "HKLM\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Brisklet\\Configure";
}  // namespace

fs::path build_dir() { return from_env("LUMATAP_BINARY_DIR"); }
fs::path source_dir() { return from_env("LUMATAP_SOURCE_DIR"); }
fs::path built_program(const std::string& name) { return build_dir() / "bin" / name; }

Installation::Installation() : dir_("lt"), prefix_(dir_.path() / "prefix") {}

Installation::~Installation() {
  if (!prefix_set_) return;
  if (old_prefix_)
    ::setenv("LUMATAP_PREFIX", old_prefix_->c_str(), 1);
  else
    ::unsetenv("LUMATAP_PREFIX");
}

::testing::AssertionResult Installation::setup() {
  Output o = run({(source_dir() / "tools/setup-prefix").string()},
                 {.env = {prefix_entry(), "LUMATAP_SETUP_PRIVATE_HOME=1", "LUMATAP_BUILD_DIR=" + build_dir().string()}});
  write_file(dir() / "setup.log", o.out + o.err);
  if (o.exit_code == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "tools/setup-prefix exited with " << o.exit_code << "\n" << o.out << o.err;
}

void Installation::use_in_this_process() {
  if (!prefix_set_) {
    if (const char* p = std::getenv("LUMATAP_PREFIX")) old_prefix_ = p;
    prefix_set_ = true;
  }
  ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
}

fs::path Installation::support_folder() const {
  return drive_c() / "Program Files/Ketrel/Lumatap Button Support";
}

Output Installation::reg(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {built_program("reg").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, {.env = {prefix_entry()}});
}

bool Installation::import(const std::string& body) const {
  fs::path file = dir() / ("import-" + std::to_string(std::hash<std::string>{}(body)) + ".reg");
  write_file(file, "REGEDIT4\n\n" + body + "\n");
  return reg({"import", file.string()}).exit_code == 0;
}

std::string Installation::string_value(const std::string& key, const std::string& name) const {
  std::string out = reg({"query", key, "/v", name}).out;
  // "    NAME    REG_SZ    DATA"
  size_t at = out.find("REG_SZ    ");
  if (at == std::string::npos) return "";
  std::string value = out.substr(at + 10);
  value = value.substr(0, value.find_first_of("\r\n"));
  return value;
}

std::string Installation::user_value(int button, const std::string& name) const {
  return string_value(kButtons + std::to_string(button), name);
}

void Installation::set_machine_type(const std::string& type) const {
  Output o = reg({"add", kConfigure, "/v", "Machine Type", "/t", "REG_SZ", "/d", type, "/f"});
  EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
}

}  // namespace lumatap::test
