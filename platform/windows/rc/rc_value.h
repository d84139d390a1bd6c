// A constant as the resource compiler and as C++ see it: a number, a string,
// or an integer resource name (a small number in a pointer).
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

using RcValue = std::variant<long long, std::string>;

template <class T>
  requires std::is_integral_v<T>
RcValue rc_value(T v) {
  return static_cast<long long>(v);
}
inline RcValue rc_value(const char* s) {
  auto v = reinterpret_cast<std::uintptr_t>(s);
  if (v <= 0xFFFF) return static_cast<long long>(v);
  return std::string(s);
}

struct RcPair {
  const char* name;
  RcValue rc;
  RcValue layer;
};
extern const std::vector<RcPair> kRcPairs;
