#pragma once
// The pace of a run as the host estimates it from its counters: records per second since the
// first reading that had moved, and the time left at that pace.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace host {

class ProgressRate {
 public:
  using Clock = std::chrono::steady_clock;

  void Add(int32_t processed, int32_t total, Clock::time_point now);
  // Empty until the count has moved after the first reading.
  std::optional<double> PerSecond() const { return rate_; }
  std::optional<double> SecondsLeft() const { return seconds_left_; }

 private:
  std::optional<std::pair<Clock::time_point, int32_t>> first_;
  std::optional<double> rate_;
  std::optional<double> seconds_left_;
};

// "1h 02m 05s", "2m 05s", "5s".
std::string FormatSeconds(double seconds);
// "350.2/s".
std::string FormatRate(double per_second);
// processed / total in whole percent, 0 to 100; 0 for a run without records.
int PercentDone(int32_t processed, int32_t total);

}  // namespace host
