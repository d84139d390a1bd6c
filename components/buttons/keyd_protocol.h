// The key service's line protocol on its private socket. One request or
// report per line, ASCII, at most kMaxLine bytes with the newline:
//   client -> service  STEAL <id> <identifier> | RELEASE <id> | PRESS <id> | TAKEN <id>
//   service -> client  STOLEN <id> | REFUSED <id> | PRESSED <id> | DONE <id> <outcome>
// An advisor answers each PRESSED with TAKEN; a press it does not take in
// time goes to the next advisor of the button or starts the button's target.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumatap::buttons::keyd {

inline constexpr std::size_t kMaxLine = 128;

enum class Verb { Steal, Release, Press, Taken, Stolen, Refused, Pressed, Done };

// What became of a press: handed to an advisor, its target started, no
// target set, or the start failed.
enum class Outcome { Stolen, Launched, Nothing, Failed };

struct Message {
  Verb verb = Verb::Press;
  int id = 0;
  std::string identifier;              // STEAL
  Outcome outcome = Outcome::Nothing;  // DONE
};

// One line without its newline; nothing for anything malformed (unknown
// verb, an id that is no button, extra fields, a bad identifier).
std::optional<Message> parse(std::string_view line);
// The line with its newline.
std::string format(const Message& m);
const char* outcome_name(Outcome o);

// Collects bytes from a stream into lines. A line longer than kMaxLine
// poisons the stream: the peer is not speaking this protocol.
class LineBuffer {
 public:
  // False once the stream is poisoned.
  bool feed(const char* data, std::size_t size);
  // The next complete line without its newline.
  bool next(std::string& line);
  bool poisoned() const { return poisoned_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool poisoned_ = false;
};

}  // namespace lumatap::buttons::keyd
