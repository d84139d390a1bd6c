// Socket plumbing shared by both ends of dispatch remoting.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lumatap::com::remoting::detail {

int listen_unix(const std::string& path);          // -1 on failure
int connect_unix(const std::string& path);         // -1 on failure
bool peer_is_same_user(int fd);
// Writes everything, waiting at most timeout_ms for the peer to drain.
bool write_all(int fd, const std::uint8_t* data, std::size_t size, int timeout_ms);
// Blocking read of exactly size bytes; false on end of stream or error.
bool read_exact(int fd, std::uint8_t* data, std::size_t size);
void set_nonblocking(int fd, bool on);
bool constant_time_equal(const std::string& a, const std::string& b);

}  // namespace lumatap::com::remoting::detail
