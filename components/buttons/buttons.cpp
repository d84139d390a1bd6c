#include "buttons.h"

namespace lumatap::buttons {

bool is_button_id(int id) {
  for (const Button& b : kButtons)
    if (b.id == id) return true;
  return false;
}

std::optional<int> parse_button_id(std::string_view text) {
  if (text.empty() || text.size() > 3 || text[0] == '0') return std::nullopt;
  int id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  if (!is_button_id(id)) return std::nullopt;
  return id;
}

}  // namespace lumatap::buttons
