// One journey through the real programs: a temporary installation, a private
// display and runtime folder, the key service, and Brisklet started by
// WebKitWebDriver. Each case of a test program runs in its own process.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "brisklet_test.h"
#include "private_desktop.h"
#include "process.h"
#include "temp_dir.h"
#include "webdriver.h"

namespace lumatap::e2e {

// Script expressions the journeys read in the lower frame.
inline std::string Value(const std::string& id) { return "document.getElementById('" + id + "').value"; }
inline std::string Disabled(const std::string& id) {
  return "document.getElementById('" + id + "').disabled";
}
inline constexpr const char* kSelected = "top.buttonPanel.lastclickedbutton.id";
// The row of `tree` showing `text`, and the texts of all its rows joined by '|'.
inline std::string Row(const std::string& tree, const std::string& text) {
  return "Array.prototype.find.call(document.querySelectorAll('#" + tree +
         " [role=treeitem]'), "
         "function (r) { return r.textContent == " +
         json_quote(text) + "; })";
}
inline std::string Rows(const std::string& tree) {
  return "Array.prototype.map.call(document.querySelectorAll('#" + tree +
         " [role=treeitem]'), "
         "function (r) { return r.textContent; }).join('|')";
}

using lumatap::test::read_file;

class Journey : public lumatap::test::BriskletTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The desktop the installation mirrors (applications, defaults, bookmarks),
  // made before the setup; after changing it, Mirror() brings the
  // installation in step as Brisklet's own start would, but waiting for it.
  void MakeDesktop();
  void Mirror();
  // Where the fixture's applications (the shell's recorder) write how they were started.
  std::filesystem::path recorder_out() const { return dir_ / "recorder.out"; }

  // Sets the environment the programs will see (before Start).
  void Env(const char* name, const std::string& value);
  // A value of a button's user setting (HKCU), "" when there is none.
  std::string UserValue(int button, const char* name) { return install_.user_value(button, name); }
  void SetMachineType(const std::string& type) { install_.set_machine_type(type); }

  // Starts brisklet.exe through the driver, waits for the initial button.
  void Start();
  // Ends the session and the program (for journeys that start it again).
  void Stop();
  bool BriskletRunning() const;
  bool BriskletEnds(std::chrono::seconds within) const;

  // Script in the lower frame (the driver stays there between steps).
  std::string Lower(const std::string& expression) { return driver_->js(expression); }
  // Waits until expression, in the current frame, gives wanted.
  bool WaitFor(const std::string& expression, const std::string& wanted,
               std::chrono::seconds within = std::chrono::seconds(20));
  // Waits until the lower frame shows page (a file name), it has loaded and
  // the window has been fitted to it.
  bool WaitForPage(const std::string& page);
  // Real clicks and typing in the lower frame.
  void Click(const std::string& css);
  void Type(const std::string& css, const std::string& text);
  // Clicks (count 2: a double-click) on row `row` of the list box `id`.
  void ClickRow(const std::string& id, int row, int count = 1);
  // A real click at the centre of the element that `element` (script in the
  // lower frame) gives; for what the driver's click cannot reach or must not
  // wait for.
  void ClickElement(const std::string& element);
  // A real click on a key of the panel.
  void ClickPanelKey(const std::string& key);
  // A click on a button of the panel, then back to the lower frame.
  void ClickPanel(const std::string& button);
  // Gives Brisklet's window the keyboard focus unless it has it, as a
  // click on its caption would: XTEST keys go where the focus is.
  bool FocusBrisklet();
  // Real key strokes into Brisklet's window, in xdotool's names ("Tab",
  // "shift+Tab", "ctrl+v"), and real typing of text.
  void Keys(const std::string& keys);
  void TypeKeys(const std::string& text);
  // Presses a button as the keyboard would, through the key service.
  std::string Press(int button);

  // How many buttons of the panel are dimmed.
  int DimmedPanelButtons();

  void Screenshot(const std::string& name) const { BriskletTest::Screenshot("e2e-" + name + ".png"); }
  std::string ShellLog() const { return read_file(shell_log_); }

  std::unique_ptr<WebDriver> driver_;
  // Real clicks at a point of the lower frame, `where` giving "x y innerHeight".
  void ClickAt(const std::string& where, int count);

  std::filesystem::path build_, dir_, prefix_, runtime_, shell_log_;
  // What the key service alone sees (an empty value: unset), set before SetUp.
  // No session bus by default: a desktop portal of the machine's own session
  // would take the keys from the journey's display.
  std::vector<std::pair<std::string, std::string>> keyd_env_ = {{"DBUS_SESSION_BUS_ADDRESS", ""}};
  std::unique_ptr<lumatap::test::PrivateDesktop> desktop_;
  lumatap::test::Process keyd_;
  int brisklet_pid_ = -1;
};

}  // namespace lumatap::e2e
