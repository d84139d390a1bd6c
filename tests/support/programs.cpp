#include "programs.h"

#include "x_windows.h"

namespace lumatap::test {
namespace fs = std::filesystem;

Process start_program(const Installation& installation, const std::string& name, const ProgramRun& how) {
  std::vector<std::string> argv = {how.program.empty() ? built_program(name).string() : how.program.string()};
  argv.insert(argv.end(), how.args.begin(), how.args.end());
  StartOptions o;
  o.env = how.env;
  o.env.insert(o.env.begin(), installation.prefix_entry());
  o.log = installation.dir() / (how.log.empty() ? name + ".log" : how.log);
  o.cwd = installation.dir();
  o.input_pipe = how.input_pipe;
  return start(argv, o);
}

std::string logs(const fs::path& folder) {
  std::string all;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == ".log" && entry.path().filename() != "setup.log")
      all += "\n--- " + entry.path().filename().string() + "\n" + read_file(entry.path());
  return all;
}

namespace {
// The biggest: GTK gives the process a small unmapped leader window of the
// same class and name.
std::string biggest(int pid, bool only_viewable, bool box) {
  std::string best;
  int best_area = 0;
  for (const std::string& w : find_windows({.class_name = kBriskletClass, .pid = pid, .only_viewable = only_viewable})) {
    if ((window_name(w) == kBriskletBoxCaption) != box) continue;
    Geometry g = geometry(w);
    if (g.width * g.height > best_area) {
      best = w;
      best_area = g.width * g.height;
    }
  }
  return best;
}
}  // namespace

std::string brisklet_window(int pid, bool only_viewable) { return biggest(pid, only_viewable, false); }
std::string brisklet_box(int pid) { return biggest(pid, true, true); }

}  // namespace lumatap::test
