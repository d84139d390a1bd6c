#include "keyd_protocol.h"

#include <array>
#include <vector>

#include "buttons.h"

namespace lumatap::buttons::keyd {
namespace {

constexpr std::array<std::pair<Verb, std::string_view>, 8> kVerbs = {{{Verb::Steal, "STEAL"},
                                                                      {Verb::Release, "RELEASE"},
                                                                      {Verb::Press, "PRESS"},
                                                                      {Verb::Taken, "TAKEN"},
                                                                      {Verb::Stolen, "STOLEN"},
                                                                      {Verb::Refused, "REFUSED"},
                                                                      {Verb::Pressed, "PRESSED"},
                                                                      {Verb::Done, "DONE"}}};
constexpr std::array<std::pair<Outcome, std::string_view>, 4> kOutcomes = {{{Outcome::Stolen, "stolen"},
                                                                            {Outcome::Launched, "launched"},
                                                                            {Outcome::Nothing, "nothing"},
                                                                            {Outcome::Failed, "failed"}}};

// Fields separated by single blanks; an empty field (two blanks, a leading
// or trailing blank) makes the line malformed.
std::optional<std::vector<std::string_view>> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  for (;;) {
    std::size_t end = line.find(' ', i);
    std::string_view f = line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    if (f.empty()) return std::nullopt;
    out.push_back(f);
    if (end == std::string_view::npos) return out;
    i = end + 1;
  }
}

bool is_guid_form(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

const char* outcome_name(Outcome o) {
  for (const auto& [value, name] : kOutcomes)
    if (value == o) return name.data();
  return "nothing";
}

std::optional<Message> parse(std::string_view line) {
  if (line.size() >= kMaxLine) return std::nullopt;
  auto parts = fields(line);
  if (!parts || parts->size() < 2) return std::nullopt;
  const std::vector<std::string_view>& f = *parts;
  Message m;
  bool known = false;
  for (const auto& [verb, name] : kVerbs)
    if (f[0] == name) {
      m.verb = verb;
      known = true;
    }
  if (!known) return std::nullopt;
  auto id = parse_button_id(f[1]);
  if (!id) return std::nullopt;
  m.id = *id;
  std::size_t want = m.verb == Verb::Steal || m.verb == Verb::Done ? 3 : 2;
  if (f.size() != want) return std::nullopt;
  if (m.verb == Verb::Steal) {
    if (!is_guid_form(f[2])) return std::nullopt;
    m.identifier = std::string(f[2]);
  } else if (m.verb == Verb::Done) {
    bool found = false;
    for (const auto& [value, name] : kOutcomes)
      if (f[2] == name) {
        m.outcome = value;
        found = true;
      }
    if (!found) return std::nullopt;
  }
  return m;
}

std::string format(const Message& m) {
  std::string out;
  for (const auto& [verb, name] : kVerbs)
    if (verb == m.verb) out = std::string(name);
  out += ' ';
  out += std::to_string(m.id);
  if (m.verb == Verb::Steal) out += ' ' + m.identifier;
  if (m.verb == Verb::Done) out += std::string(" ") + outcome_name(m.outcome);
  out += '\n';
  return out;
}

bool LineBuffer::feed(const char* data, std::size_t size) {
  if (poisoned_) return false;
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(data, size);
  // Any unfinished tail longer than a line can be is refused at once.
  std::size_t last_nl = buffer_.rfind('\n');
  std::size_t tail_from = last_nl == std::string::npos ? start_ : last_nl + 1;
  if (tail_from < start_) tail_from = start_;
  if (buffer_.size() - tail_from >= kMaxLine) poisoned_ = true;
  return !poisoned_;
}

bool LineBuffer::next(std::string& line) {
  std::size_t nl = buffer_.find('\n', start_);
  if (nl == std::string::npos) return false;
  if (nl - start_ >= kMaxLine) {
    poisoned_ = true;
    return false;
  }
  line.assign(buffer_, start_, nl - start_);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  start_ = nl + 1;
  return true;
}

}  // namespace lumatap::buttons::keyd
