// Where presses of the buttons' keys come from: the X11 grabs or the
// desktop's global-shortcuts portal. The service polls fd() and lets the
// source hand over what has arrived.
#pragma once
#include <functional>
#include <string>

namespace lumatap::buttons::keyd {

// What a source can say about its keys besides presses.
enum class SourceState {
  Found,     // the source is there; whether it catches the keys follows
  Absent,    // there is no such source in this session
  Catching,  // the keys reach the service
  Waiting,   // not for now (the portal went away); the source tries again by itself
  Refused,   // not at all: the desktop said no
};

struct KeyEvents {
  std::function<void(int id)> pressed;
  // A change of state, with what happened in a few words.
  std::function<void(SourceState, const std::string& what)> changed;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Readable when something waits for dispatch().
  virtual int fd() const = 0;
  virtual void dispatch(const KeyEvents& on) = 0;
};

}  // namespace lumatap::buttons::keyd
