#pragma once
// The panel beside the module's window that shows the run the host follows: position,
// percentage, employee, elapsed time, rate and time left, as the page draws them.
#include <nlohmann/json.hpp>

#include "host/progress_rate.h"
#include "host/run_follower.h"

namespace host::ui {

class RunPanel {
 public:
  // The panel for a reading taken at `now`: {"running", "processed", "total", "percent",
  // "employee", "elapsed", "rate", "left"}; rate and left are empty until the run has moved.
  nlohmann::json Describe(const RunReading& reading, ProgressRate::Clock::time_point now);

 private:
  ProgressRate rate_;
  RunFollower::Clock::time_point run_since_{};
};

}  // namespace host::ui
