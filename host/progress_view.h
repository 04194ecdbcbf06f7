#pragma once
// Shows the module's own progress display (current employee, elapsed time, "n de total", the
// gauge) on the console: a coloured bar redrawn in place on a terminal, plain lines otherwise
// (one per change), with the rate and the time left the host estimates from the gauge.
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "platform/vcl/window_api.h"

namespace host {

struct ProgressSnapshot {
  std::string employee;
  std::string elapsed;
  std::string position;
  ZwGaugeState gauge{};
};

class ProgressView {
 public:
  using Clock = std::chrono::steady_clock;
  ProgressView(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

  // Draws the snapshot taken at `now`; a plain view writes only what changed.
  void Show(const ProgressSnapshot& snapshot, Clock::time_point now = Clock::now());
  // Ends the bar's line on a terminal.
  void Finish();

  // Records per second since the first moving snapshot, and the seconds left at that rate;
  // empty until the gauge has moved.
  std::optional<double> Rate() const { return rate_; }
  std::optional<double> SecondsLeft() const { return seconds_left_; }

 private:
  void Estimate(const ZwGaugeState& gauge, Clock::time_point now);

  std::ostream& out_;
  bool terminal_;
  bool drawn_ = false;
  std::string last_line_;
  std::optional<std::pair<Clock::time_point, int32_t>> first_;
  std::optional<double> rate_;
  std::optional<double> seconds_left_;
};

// "1h 02m 05s", "2m 05s", "5s".
std::string FormatSeconds(double seconds);

}  // namespace host
