#pragma once
// Waiting for a state that another process or thread reaches: looked at again after a short
// pause (no core is spun), under one bound that only a hang reaches, whatever the machine.
#include <chrono>
#include <thread>

namespace test_support {

inline constexpr std::chrono::seconds kStateBound{60};

// True once `reached()` is; false when `bound` passed first.
template <class Reached>
bool WaitUntil(Reached reached, std::chrono::steady_clock::duration bound = kStateBound,
               std::chrono::milliseconds pause = std::chrono::milliseconds(50)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (reached()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace test_support
