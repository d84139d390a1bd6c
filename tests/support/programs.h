// The system's programs started on a temporary installation, each with its
// own log in the installation's folder.
#pragma once
#include <string>
#include <vector>

#include "installation.h"
#include "process.h"

namespace lumatap::test {

struct ProgramRun {
  std::vector<std::string> args{};
  // More "NAME=VALUE" entries; LUMATAP_PREFIX is always the installation's.
  std::vector<std::string> env{};
  // The log's file name in the installation's folder; empty: "<program>.log".
  std::string log{};
  // A copy of the program elsewhere; empty: the build's.
  std::filesystem::path program{};
  bool input_pipe = false;
};

// Starts a program of the build's bin folder (brisklet.exe, automate …) in
// the installation's folder.
Process start_program(const Installation& installation, const std::string& name, const ProgramRun& how = {});

// Every *.log of the folder but the setup step's, each under its name: what a
// failure message shows.
std::string logs(const std::filesystem::path& folder);

// Brisklet's windows all have this class; its message boxes have the
// program's name as caption.
inline constexpr const char* kBriskletClass = "^brisklet\\.exe$";
inline constexpr const char* kBriskletBoxCaption = "brisklet";
// Brisklet's main dialog, shown or (viewable false) only existing, of one
// process (pid 0: any); "" when there is none.
std::string brisklet_window(int pid = 0, bool only_viewable = true);
// A message box of Brisklet that is on the screen, "" when none is.
std::string brisklet_box(int pid = 0);

}  // namespace lumatap::test
