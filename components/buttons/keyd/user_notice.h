// Telling the user what went wrong: the key service runs without a terminal,
// so its own output reaches nobody. A desktop notification when a
// notification server is on the session bus, else a small message window,
// else (no display either) standard error.
#pragma once
#include <string>

namespace lumatap::buttons::keyd {

// Returns once the notice is shown (the message window stays up on its own).
void tell_user(const std::string& summary, const std::string& body);

}  // namespace lumatap::buttons::keyd
