#pragma once
// The progress monitor's pauses and local clock, behind a small interface so that tests of its
// drawing rules need not wait. The real one blocks the calling thread and reads the system clock.
#include <chrono>

#include "platform/rtl/types.h"

class TMonitorClock {
 public:
  virtual ~TMonitorClock() = default;
  // Blocks the calling thread for the span, without using the processor.
  virtual void Wait(std::chrono::milliseconds pSpan) = 0;
  // The local date and time.
  virtual rtl::TDateTime Now() = 0;
};

// The clock the monitor uses: the real one unless a test put another in place.
TMonitorClock& MonitorClock();
// Puts pClock in place (not owned; it must outlive its use) and returns the one it replaces;
// nullptr goes back to the real clock. requires: the UI thread.
TMonitorClock* SetMonitorClock(TMonitorClock* pClock);
