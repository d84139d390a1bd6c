#include "keyd/key_catcher.h"

#include "buttons.h"
#include "keyd/x_keys.h"

namespace lumatap::buttons::keyd {

std::vector<Shortcut> button_shortcuts(const std::vector<KeyBinding>& table,
                                       const std::function<std::string(int id)>& title) {
  std::vector<Shortcut> out;
  for (const Button& b : kButtons) {
    Shortcut s;
    s.id = b.id;
    s.name = b.name;
    s.description = title(b.id);
    if (s.description.empty()) s.description = b.name;
    int keys = 0;
    for (const KeyBinding& k : table) {
      if (k.id != b.id) continue;
      Shortcut key = s;
      // Numbered, not named by the key: a shortcut id must be UTF-8, a key name need not be.
      if (++keys > 1) key.name += "-" + std::to_string(keys);
      key.trigger = k.keysym;
      out.push_back(std::move(key));
    }
    if (keys == 0) out.push_back(std::move(s));  // the desktop lets the user pick a key
  }
  return out;
}

KeyCatcher::KeyCatcher(KeyService& service, std::vector<KeyBinding> table, std::vector<Shortcut> shortcuts,
                       Tell tell, Log log)
    : service_(service),
      table_(std::move(table)),
      shortcuts_(std::move(shortcuts)),
      tell_(std::move(tell)),
      log_(std::move(log)) {
  events_.pressed = [this](int id) { service_.press(id); };
  events_.changed = [this](SourceState s, const std::string& what) { on_changed(s, what); };
}

void KeyCatcher::start(const SessionFacts& given) {
  facts_ = given;
  auto portal = PortalShortcuts::open(shortcuts_);
  if (!portal) {
    facts_.no_portal = "no thread to ask for it";
    choose();
    return;
  }
  // The way is chosen once the portal has answered; the service serves its clients meanwhile.
  service_.watch(portal->fd(), [this, p = portal.get()] { p->dispatch(events_); });
  sources_.push_back(std::move(portal));
}

void KeyCatcher::choose() {
  PathChoice choice = choose_key_path(facts_);
  path_ = choice.path;
  if (path_ == KeyPath::X11 && !grab_x(facts_.x_display)) {
    path_ = KeyPath::None;
    choice.why = "the X display " + facts_.x_display + " cannot be opened";
  }
  log_(std::string("keys: ") + path_name(path_) + ": " + choice.why + ", " + std::to_string(grabbed_) +
       " keys grabbed");
  if (path_ == KeyPath::None) cannot(choice.why);
}

bool KeyCatcher::grab_x(const std::string& display) {
  auto keys = XKeys::open(display, table_);
  if (!keys) return false;
  grabbed_ = keys->grabbed().size();
  service_.watch(keys->fd(), [this, k = keys.get()] { k->dispatch(events_); });
  sources_.push_back(std::move(keys));
  return true;
}

void KeyCatcher::dispatch() {
  // By index: a source's news may add the X grabs as another source.
  for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->dispatch(events_);
}

void KeyCatcher::on_changed(SourceState state, const std::string& what) {
  if (state == SourceState::Found || state == SourceState::Absent) {
    facts_.portal = state == SourceState::Found;
    if (!facts_.portal) facts_.no_portal = what;
    choose();
    return;
  }
  log_("portal: " + what);
  if (state != SourceState::Refused || path_ != KeyPath::Portal) return;
  // An X11 desktop that says no to its portal still lets us grab the keys.
  if (!facts_.wayland && !facts_.x_display.empty() && grab_x(facts_.x_display)) {
    path_ = KeyPath::X11;
    log_("keys: " + std::string(path_name(path_)) + ": the portal refused; " + std::to_string(grabbed_) +
         " keys grabbed instead");
    return;
  }
  cannot(what);
}

void KeyCatcher::cannot(const std::string& why) {
  if (told_) return;
  told_ = true;
  tell_(keys_not_caught(why));
}

}  // namespace lumatap::buttons::keyd
