/*
 * Turns progress snapshots into console output. Show first updates the estimate, then builds one
 * text line, and either redraws the bar in place or prints a plain line. The rate is an average
 * since the first snapshot whose gauge stood above its minimum; that starting point is never
 * reset.
 */
#include "host/progress_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {
namespace {

constexpr int kBarWidth = 30;

std::string Describe(const ProgressSnapshot& s, const std::optional<double>& rate,
                     const std::optional<double>& left) {
  std::string line = s.position.empty() ? std::string("-") : s.position;
  line += "  " + std::to_string(s.gauge.percent_done) + "%";
  if (!s.elapsed.empty()) line += "  " + s.elapsed;
  if (!s.employee.empty()) line += "  " + s.employee;
  if (rate) {
    char text[32];
    std::snprintf(text, sizeof text, "  %.1f/s", *rate);
    line += text;
  }
  if (left) line += "  faltan " + FormatSeconds(*left);
  return line;
}

// The gauge's fill colour as a 24-bit terminal colour; a system colour leaves the default.
std::string Colour(int32_t colour) {
  const auto value = static_cast<uint32_t>(colour);
  // A non-zero top byte marks a system colour, which has no RGB here. Otherwise red is the low
  // byte: 0x0000FF gives "38;2;255;0;0".
  if ((value >> 24) != 0) return {};
  return "\x1b[38;2;" + std::to_string(value & 0xFF) + ";" + std::to_string((value >> 8) & 0xFF) + ";" +
         std::to_string((value >> 16) & 0xFF) + "m";
}

}  // namespace

std::string FormatSeconds(double seconds) {
  // Rounding comes before the split into units, so 59.6 prints "1m 00s" and not "60s".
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

void ProgressView::Estimate(const ZwGaugeState& gauge, Clock::time_point now) {
  if (gauge.progress <= gauge.min_value) return;
  if (!first_) {
    first_.emplace(now, gauge.progress);
    return;
  }
  const double seconds = std::chrono::duration<double>(now - first_->first).count();
  const int32_t done = gauge.progress - first_->second;
  // Avoids a division by zero; a gauge that falls back keeps the previous estimate.
  if (seconds <= 0 || done <= 0) return;
  rate_ = done / seconds;
  // With 20 records at the first snapshot and 50 of 200 ten seconds later, the rate is 3 per
  // second and 50 seconds are left.
  seconds_left_ = std::max(0, gauge.max_value - gauge.progress) / *rate_;
}

void ProgressView::Show(const ProgressSnapshot& snapshot, Clock::time_point now) {
  Estimate(snapshot.gauge, now);
  const std::string line = Describe(snapshot, rate_, seconds_left_);
  if (!terminal_) {
    // Plain lines name what the module shows; a repeat of the same display adds nothing.
    const std::string shown = Describe(snapshot, std::nullopt, std::nullopt);
    if (shown == last_line_) return;
    last_line_ = shown;
    out_ << "Progreso: " << line << '\n' << std::flush;
    return;
  }
  // At least 1, since an empty gauge range would divide by zero.
  const int32_t span = std::max(1, snapshot.gauge.max_value - snapshot.gauge.min_value);
  // The product is 64-bit so that large gauges cannot overflow it. Progress 50 in 0..200 fills 7
  // cells. The clamp keeps both string lengths from going negative.
  const int filled = std::clamp(
      static_cast<int>(int64_t{kBarWidth} * (snapshot.gauge.progress - snapshot.gauge.min_value) / span), 0,
      kBarWidth);
  out_ << "\r\x1b[2K[" << Colour(snapshot.gauge.fore_color) << std::string(static_cast<size_t>(filled), '#')
       << "\x1b[0m" << std::string(static_cast<size_t>(kBarWidth - filled), '.') << "] " << line
       << std::flush;
  drawn_ = true;
}

void ProgressView::Finish() {
  if (terminal_ && drawn_) out_ << '\n' << std::flush;
  drawn_ = false;
}

}  // namespace host
