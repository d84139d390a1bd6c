// A private virtual X display for one test program, so GUI tests can run in
// parallel without sharing focus or input.
#pragma once
#include <string>

namespace lumatap::test {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;

class XvfbDisplay {
 public:
  // Starts Xvfb on a free display number and points DISPLAY at it.
  XvfbDisplay(int width = kScreenWidth, int height = kScreenHeight);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":N"
  // Writes a PNG of the whole screen (ImageMagick's import) once it has
  // stopped changing; true on success.
  bool screenshot(const std::string& png_path) const;

 private:
  // Starts Xvfb on display `number`; true once it answers there.
  bool start_on(int number, const std::string& screen);
  void stop_server();

  int pid_ = -1;
  int reservation_ = -1;  // our lock on the number, held until the server is gone
  std::string name_;
  std::string previous_display_;
};

// The one display of a test program, started at its first use: the window
// layer in the test process keeps its connection for the life of the process.
XvfbDisplay& program_display();

// Folder for test artefacts (screenshots, contact sheets): $LUMATAP_ARTIFACTS,
// else <build>/artifacts. Created on demand.
std::string artifacts_dir();

}  // namespace lumatap::test
