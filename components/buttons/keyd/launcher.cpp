#include "keyd/launcher.h"

#include "keyd/user_notice.h"
#include "settings.h"
#include "shell/shell_execute.h"
#include "text/text.h"

namespace lumatap::buttons::keyd {
namespace {

// The buttons as their keys are labelled.
const char* button_label(int id) {
  switch (id) {
    case 201: return "Internet";
    case 202: return "Shopping";
    case 203: return "E-mail";
    case 204: return "Search";
    case 205: return "People";
    case 206: return "Q";
    case 207: return "Light bulb";
    case 501: return "Rocket (F1)";
    case 502: return "F2";
    case 503: return "Print";
    default: return "Lumatap";
  }
}

std::string reason(long code) {
  switch (code) {
    case SE_ERR_FNF: return "was not found";
    case SE_ERR_PNF: return "is in a folder that was not found";
    case SE_ERR_ACCESSDENIED: return "is not a program this computer can run, or you may not start it";
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE: return "has no program set up to open it";
    case 0:
    case SE_ERR_OOM: return "could not be started: the computer is out of memory";
    default: return "could not be started (error " + std::to_string(code) + ")";
  }
}

}  // namespace

Notice start_failure_notice(int id, const std::string& title, const std::string& command, long code) {
  Notice n;
  n.summary = std::string("The ") + button_label(id) + " button could not start " +
              (title.empty() ? "its setting" : "\u201C" + title + "\u201D");
  n.body = "\u201C" + command + "\u201D " + reason(code) +
           ". Open the button configuration to give the button something else.";
  return n;
}

bool launch_target(int id, const std::string& command) {
  FileAndParameters what = split_file_and_parameters(command);
  long code = static_cast<long>(shell_result(
      ShellExecuteA(nullptr, "open", what.file.c_str(), what.parameters.c_str(), nullptr, 1 /* SW_SHOWNORMAL */)));
  if (code > 32) return true;
  // The registry's text is in the ANSI code page; the desktop reads UTF-8.
  Notice n = start_failure_notice(id, ansi_to_utf8(effective_setting(id).title), ansi_to_utf8(command), code);
  tell_user(n.summary, n.body);
  return false;
}

}  // namespace lumatap::buttons::keyd
