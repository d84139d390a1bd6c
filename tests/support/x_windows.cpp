#include "x_windows.h"

#include <sstream>

#include "process.h"

namespace lumatap::test {

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

int field(const std::string& text, const std::string& name) {
  for (const std::string& line : lines(text))
    if (line.rfind(name, 0) == 0) return std::atoi(line.c_str() + name.size());
  return 0;
}

}  // namespace

std::vector<std::string> find_windows(const WindowQuery& q) {
  std::vector<std::string> argv = {"xdotool", "search"};
  if (q.only_viewable) argv.push_back("--onlyvisible");
  if (q.pid > 0) argv.insert(argv.end(), {"--pid", std::to_string(q.pid)});
  if (!q.class_name.empty()) argv.insert(argv.end(), {"--classname", q.class_name});
  if (!q.caption.empty()) argv.insert(argv.end(), {"--name", q.caption});
  // Nothing to match by but the pid: every window's name matches ".*".
  if (q.class_name.empty() && q.caption.empty()) argv.insert(argv.end(), {"--name", ".*"});
  // xdotool takes any window that meets one criterion unless told otherwise.
  argv.insert(argv.begin() + 2, "--all");
  return lines(run(argv).out);
}

std::string find_window(const WindowQuery& query) {
  std::string best;
  int best_area = 0;
  for (const std::string& w : find_windows(query)) {
    Geometry g = geometry(w);
    if (g.width * g.height > best_area) {
      best = w;
      best_area = g.width * g.height;
    }
  }
  return best;
}

Geometry geometry(const std::string& window) {
  Output o = run({"xdotool", "getwindowgeometry", "--shell", window});
  if (o.exit_code != 0) return {};
  return {field(o.out, "X="), field(o.out, "Y="), field(o.out, "WIDTH="), field(o.out, "HEIGHT=")};
}

bool viewable(const std::string& window) {
  return run({"xwininfo", "-id", window}).out.find("Map State: IsViewable") != std::string::npos;
}

std::string window_name(const std::string& window) {
  std::vector<std::string> l = lines(run({"xdotool", "getwindowname", window}).out);
  return l.empty() ? "" : l.front();
}

std::string focused_window() {
  std::vector<std::string> l = lines(run({"xdotool", "getwindowfocus", "-f"}).out);
  return l.empty() ? "" : l.front();
}

}  // namespace lumatap::test
