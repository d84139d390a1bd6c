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
// Reads what has arrived without blocking: the byte count, 0 when nothing
// has, -1 at end of stream or on error.
long read_some(int fd, std::uint8_t* data, std::size_t size);
// Waits until fd is readable (or closed): first without sleeping for up to
// spin_us, since a reply that comes within it is then seen without the cost
// of a wake-up. False on error.
bool wait_readable(int fd, int spin_us);
// wanted, or 0 where spinning cannot help (a single processor).
int spin_budget_us(int wanted);
// Whether fd becomes readable (or closed) within spin_us, watched without sleeping.
bool readable_within(int fd, int spin_us);
void set_nonblocking(int fd, bool on);
bool constant_time_equal(const std::string& a, const std::string& b);

}  // namespace lumatap::com::remoting::detail
