#include "host/progress_rate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

void ProgressRate::Add(int32_t processed, int32_t total, Clock::time_point now) {
  if (processed <= 0) return;
  if (!first_) {
    first_.emplace(now, processed);
    return;
  }
  const double seconds = std::chrono::duration<double>(now - first_->first).count();
  const int32_t done = processed - first_->second;
  if (seconds <= 0 || done <= 0) return;
  rate_ = done / seconds;
  seconds_left_ = std::max(0, total - processed) / *rate_;
}

std::string FormatSeconds(double seconds) {
  const long total = std::lround(std::max(0.0, seconds));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ldh %02ldm %02lds", total / 3600, total / 60 % 60, total % 60);
  else if (total >= 60)
    std::snprintf(text, sizeof text, "%ldm %02lds", total / 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%lds", total);
  return text;
}

std::string FormatRate(double per_second) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f/s", per_second);
  return text;
}

int PercentDone(int32_t processed, int32_t total) {
  if (total <= 0) return 0;
  return static_cast<int>(std::clamp<int64_t>(int64_t{processed} * 100 / total, 0, 100));
}

}  // namespace host
