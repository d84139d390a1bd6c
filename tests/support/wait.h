// Bounded waits for the tests: poll a condition until it holds, and on
// timeout say what was waited for, so a slow machine fails with a reason
// instead of a fixed sleep that was too short.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace lumatap::test {

// Generous: a loaded two-core machine is many times slower than a desk.
inline constexpr std::chrono::milliseconds kDefaultWait{30000};

// EXPECT_TRUE(wait_until("the box shown", 10s, [&] { return ...; }));
template <typename Condition>
::testing::AssertionResult wait_until(const std::string& what, std::chrono::milliseconds within,
                                      Condition condition) {
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + within;
  for (;;) {
    if (condition()) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= end)
      return ::testing::AssertionFailure() << "timed out after " << within.count() << " ms waiting for " << what;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

template <typename Condition>
::testing::AssertionResult wait_until(const std::string& what, Condition condition) {
  return wait_until(what, kDefaultWait, condition);
}

}  // namespace lumatap::test
