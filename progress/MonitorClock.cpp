/*
 * Keeps one clock pointer for the process, at first the real clock, and swaps it without a lock.
 */
#include "progress/MonitorClock.h"

#include <thread>

#include "platform/rtl/datetime.h"

namespace {

class SystemClock final : public TMonitorClock {
 public:
  void Wait(std::chrono::milliseconds pSpan) override { std::this_thread::sleep_for(pSpan); }
  rtl::TDateTime Now() override { return rtl::Now(); }
};

SystemClock gSystemClock;
TMonitorClock* gClock = &gSystemClock;

}  // namespace

TMonitorClock& MonitorClock() { return *gClock; }

TMonitorClock* SetMonitorClock(TMonitorClock* pClock) {
  // nullptr stands for the real clock, so passing the result back later restores the earlier
  // state.
  TMonitorClock* previous = gClock == &gSystemClock ? nullptr : gClock;
  gClock = pClock ? pClock : &gSystemClock;
  return previous;
}
