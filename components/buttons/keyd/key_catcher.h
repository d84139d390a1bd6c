// Catches the buttons' keys the way the session allows (the desktop's
// global-shortcuts portal or X11 grabs), says once which and why, and tells
// the user when no way works.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keyd/key_path.h"
#include "keyd/key_service.h"
#include "keyd/key_source.h"
#include "keyd/key_table.h"
#include "keyd/portal_shortcuts.h"

namespace lumatap::buttons::keyd {

// A shortcut for each key of a button, all acting as the button: the portal's
// preferred trigger is one key, and a button may have two (people). The
// first keeps the button's name as its id ("people"), further ones are
// numbered ("people-2"); a button without a key gets one shortcut without a
// trigger.
std::vector<Shortcut> button_shortcuts(const std::vector<KeyBinding>& table,
                                       const std::function<std::string(int id)>& title);

class KeyCatcher {
 public:
  using Tell = std::function<void(const Notice&)>;
  using Log = std::function<void(const std::string&)>;
  KeyCatcher(KeyService& service, std::vector<KeyBinding> table, std::vector<Shortcut> shortcuts, Tell tell,
             Log log);

  // Asks for the portal; the way is chosen, logged and, where there is none,
  // told once the answer is in.
  void start(const SessionFacts& facts);
  // Xlib may hold events that no longer show on its connection.
  void dispatch();
  KeyPath path() const { return path_; }

 private:
  void choose();
  bool grab_x(const std::string& display);
  void on_changed(SourceState state, const std::string& what);
  void cannot(const std::string& why);

  KeyService& service_;
  std::vector<KeyBinding> table_;
  std::vector<Shortcut> shortcuts_;
  Tell tell_;
  Log log_;
  SessionFacts facts_;
  KeyPath path_ = KeyPath::None;
  std::vector<std::unique_ptr<KeySource>> sources_;
  KeyEvents events_;
  std::size_t grabbed_ = 0;
  bool told_ = false;
};

}  // namespace lumatap::buttons::keyd
