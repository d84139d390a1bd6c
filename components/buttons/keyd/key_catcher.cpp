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
    for (const KeyBinding& k : table)
      if (k.id == b.id) {
        s.trigger = k.keysym;
        break;
      }
    out.push_back(std::move(s));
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
  auto portal = PortalShortcuts::open(shortcuts_, facts_.no_portal);
  facts_.portal = portal != nullptr;
  PathChoice choice = choose_key_path(facts_);
  path_ = choice.path;
  if (path_ == KeyPath::X11 && !grab_x(facts_.x_display)) {
    path_ = KeyPath::None;
    choice.why = "the X display " + facts_.x_display + " cannot be opened";
  }
  log_(std::string("keys: ") + path_name(path_) + ": " + choice.why);
  if (portal) {
    service_.watch(portal->fd(), [this, p = portal.get()] { p->dispatch(events_); });
    sources_.push_back(std::move(portal));
  }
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
  for (auto& s : sources_) s->dispatch(events_);
}

std::size_t KeyCatcher::grabbed() const { return grabbed_; }

void KeyCatcher::on_changed(SourceState state, const std::string& what) {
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
