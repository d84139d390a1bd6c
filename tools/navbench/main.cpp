// Times page-to-page navigation of one program started by WebKitWebDriver:
// script in the shown document asks for the other page, and the helper
// stamps, on one wall clock,
//   ask    when the script set location.href (read in the page),
//   load   when the new document's load event began and when it had ended
//          (read in the page),
//   refit  when the program's window changed height (seen on the display).
// Prints the medians, and with --samples each navigation's times (which
// tools/bench-navigation reads).
//
//   navbench --binary PATH --window TITLE-PART --pages A,B [--count N]
//            [--warmup N] [--start URL] [--frame INDEX] [--ready EXPRESSION]
//            [--refit] [--log DRIVER-LOG] [--samples FILE]
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "timed_request.h"
#include "webdriver.h"
#include "window_watch.h"

namespace {

using lumatap::e2e::json_quote;
using lumatap::e2e::parse_json_string;
using lumatap::e2e::WebDriver;
using navbench::now_ms;
using navbench::TimedRequest;
using navbench::WindowWatch;

struct Options {
  std::string binary, window, start, ready, log = "/dev/null", samples;
  std::vector<std::string> pages;
  int count = 40;
  int warmup = 4;
  int frame = -1;
  bool refit = false;
};

struct Sample {
  std::string page;
  double sent = 0, ask = 0, answered = 0, load_start = 0, load = 0, refit = 0;
};

// Thrown so that the session, the driver and the program are still ended.
struct Failure {
  std::string why;
};

[[noreturn]] void fail(const std::string& why) { throw Failure{why}; }

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A missing value reads as "": refused where one is required.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--binary")
      o.binary = value();
    else if (a == "--window")
      o.window = value();
    else if (a == "--start")
      o.start = value();
    else if (a == "--ready")
      o.ready = value();
    else if (a == "--log")
      o.log = value();
    else if (a == "--samples")
      o.samples = value();
    else if (a == "--count")
      o.count = std::atoi(value().c_str());
    else if (a == "--warmup")
      o.warmup = std::atoi(value().c_str());
    else if (a == "--frame")
      o.frame = std::atoi(value().c_str());
    else if (a == "--refit")
      o.refit = true;
    else if (a == "--pages") {
      std::string list = value();
      size_t comma = list.find(',');
      if (comma == std::string::npos) return false;
      o.pages = {list.substr(0, comma), list.substr(comma + 1)};
    } else {
      return false;
    }
  }
  return !o.binary.empty() && !o.window.empty() && o.pages.size() == 2 && o.count > 0 && o.warmup >= 0;
}

// The string value of a WebDriver answer ({"value":"..."}), "" otherwise.
std::string string_value(const std::string& answer) {
  const std::string lead = "{\"value\":";
  std::string out;
  size_t pos = lead.size();
  if (answer.rfind(lead, 0) != 0 || !parse_json_string(answer, pos, out)) return "";
  return out;
}

std::string script_body(const std::string& script) {
  return "{\"script\":" + json_quote(script) + ",\"args\":[]}";
}

// Serves the display while the request is outstanding; false on timeout.
bool pump(WindowWatch& watch, TimedRequest& request, bool until_resized, double deadline) {
  while (!request.done() || (until_resized && watch.resized_at == 0)) {
    watch.drain();
    if (request.done() && until_resized && watch.resized_at != 0) break;
    pollfd fds[2] = {{watch.fd(), POLLIN, 0}, {request.fd(), POLLIN, 0}};
    int wait = static_cast<int>(std::max(0.0, deadline - now_ms()));
    if (wait == 0) return false;
    ::poll(fds, request.done() ? 1 : 2, std::min(wait, 100));
    if (!request.done() && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) request.read_some();
  }
  watch.drain();
  return true;
}

std::string page_name_script() { return "location.pathname.replace(/^.*\\//, '')"; }

Sample navigate(WebDriver& driver, WindowWatch& watch, const std::string& page, bool refit) {
  const std::string path = "/session/" + driver.session() + "/execute/sync";
  Sample s;
  s.page = page;
  watch.drain();
  watch.reset();
  s.sent = now_ms();
  TimedRequest ask(driver.port(), path,
                   script_body("var t = performance.timeOrigin + performance.now(); location.href = " +
                               json_quote(page) + "; return String(t);"));
  if (!ask.sent()) fail("the driver cannot be reached");
  if (!pump(watch, ask, refit, s.sent + 10000))
    fail(refit ? "no refit within 10 s of asking for " + page : "no answer to asking for " + page);
  s.answered = ask.answered_at();
  std::string t = string_value(ask.body());
  if (t.empty()) fail("asking for " + page + " gave " + ask.body());
  s.ask = std::strtod(t.c_str(), nullptr);
  s.refit = watch.resized_at;

  // The driver holds this answer until the navigation it saw has completed.
  const std::string load = "(function () { var t = performance.timing; return " + page_name_script() +
                           " == " + json_quote(page) +
                           " && t.loadEventEnd > 0 ? t.loadEventStart + ' ' + t.loadEventEnd : ''; })()";
  double deadline = now_ms() + 20000;
  while (now_ms() < deadline) {
    TimedRequest query(driver.port(), path, script_body("return " + load + ";"));
    if (!query.sent()) fail("the driver cannot be reached");
    if (!pump(watch, query, false, deadline)) break;
    std::string v = string_value(query.body());
    if (!v.empty()) {
      char* end = nullptr;
      s.load_start = std::strtod(v.c_str(), &end);
      s.load = std::strtod(end, nullptr);
      return s;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fail(page + " did not finish loading within 20 s");
}

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The processes the driver started (the browser program), by id.
std::vector<int> children_of(int pid) {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    int child = std::atoi(entry.path().filename().c_str());
    if (child <= 0) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("PPid:", 0) == 0) {
        if (std::atoi(line.c_str() + 5) == pid) out.push_back(child);
        break;
      }
  }
  return out;
}

bool running(int pid, const std::string& binary) {
  std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
  std::string first;
  return std::getline(cmdline, first, '\0') && first == binary;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: navbench --binary PATH --window TITLE-PART --pages A,B [--count N] [--warmup N]\n"
                 "                [--start URL] [--frame INDEX] [--ready EXPRESSION] [--refit]\n"
                 "                [--log DRIVER-LOG] [--samples FILE]\n");
    return 2;
  }
  WindowWatch watch;
  if (!watch.open()) {
    std::fprintf(stderr, "navbench: cannot open the display\n");
    return 1;
  }

  std::vector<Sample> samples;
  std::vector<int> program;
  std::string failure;
  try {
    WebDriver driver(o.log);
    std::string error;
    if (!driver.new_session(o.binary, error)) fail("no session: " + error);
    program = children_of(driver.driver_pid());
    if (!o.start.empty() && driver.request("POST", "/session/" + driver.session() + "/url",
                                           "{\"url\":" + json_quote(o.start) + "}") != "{\"value\":null}")
      fail("cannot open " + o.start + ": " + driver.last_answer());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    if (o.frame >= 0) {
      while (!driver.frame(o.frame))
        if (std::chrono::steady_clock::now() > until)
          fail("no frame " + std::to_string(o.frame));
        else
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!o.ready.empty()) {
      while (driver.js(o.ready) != "true")
        if (std::chrono::steady_clock::now() > until)
          fail("never ready: " + o.ready);
        else
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!watch.find(o.window, 10000)) fail("no window titled like \"" + o.window + "\"");

    std::string page = driver.js(page_name_script());
    for (int i = 0; i < o.warmup + o.count; ++i) {
      const std::string& next = page == o.pages[0] ? o.pages[1] : o.pages[0];
      Sample s = navigate(driver, watch, next, o.refit);
      if (i >= o.warmup) samples.push_back(s);
      page = next;
    }
  } catch (const Failure& f) {
    failure = f.why;
  }
  // Ending the session need not end the program; by then it has lost its
  // parent, so its id is checked against what it runs.
  for (int pid : program)
    if (running(pid, o.binary)) ::kill(pid, SIGTERM);
  if (!failure.empty()) {
    std::fprintf(stderr, "navbench: %s\n", failure.c_str());
    return 1;
  }

  std::vector<double> to_load, to_refit, load_to_refit;
  int clock_mismatch = 0;
  std::FILE* rows = o.samples.empty() ? nullptr : std::fopen(o.samples.c_str(), "w");
  if (rows) std::fprintf(rows, "# page sent answered load-start load-end refit, in ms after ask\n");
  for (const Sample& s : samples) {
    // The page's clock has whole milliseconds.
    if (s.ask < s.sent - 1.5 || s.ask > s.answered + 1.5) ++clock_mismatch;
    to_load.push_back(s.load - s.ask);
    if (o.refit) {
      to_refit.push_back(s.refit - s.ask);
      load_to_refit.push_back(s.refit - s.load);
    }
    if (rows)
      std::fprintf(rows, "%s %.1f %.1f %.1f %.1f %.1f\n", s.page.c_str(), s.sent - s.ask, s.answered - s.ask,
                   s.load_start - s.ask, s.load - s.ask, o.refit ? s.refit - s.ask : NAN);
  }
  if (rows) std::fclose(rows);
  std::printf("navigations %zu\n", samples.size());
  std::printf("ask_to_load_ms %.1f\n", median(to_load));
  if (o.refit) {
    std::printf("ask_to_refit_ms %.1f\n", median(to_refit));
    std::printf("load_to_refit_ms %.1f\n", median(load_to_refit));
  }
  std::printf("clock_mismatches %d\n", clock_mismatch);
  return 0;
}
