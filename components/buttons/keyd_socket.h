// Where the key service listens and how its clients reach it.
#pragma once
#include <cstddef>
#include <string>

namespace lumatap::buttons::keyd {

// The display session this process belongs to, as a file-name part: "x0" for
// DISPLAY=:0, "wl-wayland-0" for WAYLAND_DISPLAY=wayland-0 alone; empty
// without either. X comes first: its grabs are what the service holds.
std::string display_tag();
// <private runtime dir>/buttons-keyd-<display tag>.socket, one service per
// display session; empty when no safe folder exists.
std::string socket_path();
// Whether the peer of a connected Unix socket runs as this user.
bool peer_is_same_user(int fd);
// A connection to the service, or -1. With start, a service that is not
// running is started (the program beside this module, `lumatap-keyd`) and
// waited for up to timeout_ms.
int connect_service(bool start, int timeout_ms);
// Writes all of text; false when the peer went away.
bool send_all(int fd, const std::string& text);
// Reads what is there, at most size bytes: the count, 0 at the peer's end, < 0 on error.
long receive_some(int fd, char* buffer, std::size_t size);
void close_connection(int fd);

}  // namespace lumatap::buttons::keyd
