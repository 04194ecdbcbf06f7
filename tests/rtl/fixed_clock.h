#pragma once
// Pins the platform clock (Now, Date, the current year of date parsing) for one test's scope.
#include "platform/rtl/datetime.h"

namespace rtl::testing {

class FixedClock {
 public:
  explicit FixedClock(TDateTime now) : previous_(SetNowSource(&Read)) { Value() = now; }
  ~FixedClock() { SetNowSource(previous_); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

 private:
  static TDateTime& Value() {
    static TDateTime value = 0;
    return value;
  }
  static TDateTime Read() { return Value(); }
  NowSource previous_;
};

}  // namespace rtl::testing
