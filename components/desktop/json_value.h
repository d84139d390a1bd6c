// A bounded JSON reader for the browsers' own files: the whole text parsed
// into a tree, or refused (bad syntax, nesting deeper than kMaxJsonDepth,
// text longer than kMaxJsonBytes). Strings are UTF-8; \u escapes, surrogate
// pairs included, are decoded, and a lone surrogate becomes U+FFFD.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumatap::desktop {

inline constexpr std::size_t kMaxJsonBytes = 32 * 1024 * 1024;
inline constexpr int kMaxJsonDepth = 64;

struct JsonMember;

struct JsonValue {
  enum class Type { null, boolean, number, string, array, object } type = Type::null;
  bool boolean = false;
  double number = 0;
  std::string string;
  std::vector<JsonValue> items;     // array
  std::vector<JsonMember> members;  // object, in text order

  // The first member of that name of an object; nullptr otherwise.
  const JsonValue* member(std::string_view name) const;
  // The member's text when it is a string, else empty.
  std::string text_of(std::string_view name) const;
};

struct JsonMember {
  std::string name;
  JsonValue value;
};

std::optional<JsonValue> parse_json(std::string_view text);

}  // namespace lumatap::desktop
