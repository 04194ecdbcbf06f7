#include "host/progress_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace host {
namespace {

constexpr int kBarWidth = 20;
constexpr int kNarrowBarWidth = 10;
constexpr int kNarrowColumns = 60;

size_t Characters(const std::string& text) {
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i);
  }
  return text;
}

std::string Bar(const RunReading& reading, int width) {
  const int filled = reading.total <= 0 ? 0
                                        : static_cast<int>(std::clamp<int64_t>(
                                              int64_t{width} * reading.processed / reading.total, 0, width));
  return "[" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(width - filled), '.') + "]";
}

// The line's parts after the bar, ranked: the name goes first, the position last.
std::vector<LinePart> Parts(const RunReading& reading, double elapsed, const ProgressRate& rate) {
  std::vector<LinePart> parts{{std::to_string(reading.processed) + " de " + std::to_string(reading.total), 0},
                              {std::to_string(PercentDone(reading.processed, reading.total)) + "%", 0},
                              {FormatSeconds(elapsed), 3}};
  if (!reading.employee.empty()) parts.push_back({reading.employee, 5});
  if (const auto per_second = rate.PerSecond()) parts.push_back({FormatRate(*per_second), 2});
  if (const auto left = rate.SecondsLeft()) parts.push_back({"faltan " + FormatSeconds(*left), 1});
  return parts;
}

std::string Join(const std::vector<LinePart>& parts) {
  std::string line;
  for (const LinePart& part : parts) line += (line.empty() ? "" : "  ") + part.text;
  return line;
}

}  // namespace

std::string FitLine(const std::vector<LinePart>& parts, int columns) {
  const size_t room = static_cast<size_t>(std::max(1, columns - 1));
  std::vector<LinePart> kept = parts;
  std::string line = Join(kept);
  while (Characters(line) > room && kept.size() > 1) {
    // Of equal ranks the rightmost goes first.
    auto highest = kept.begin();
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if (it->rank >= highest->rank) highest = it;
    kept.erase(highest);
    line = Join(kept);
  }
  return Characters(line) > room ? FirstCharacters(line, room) : line;
}

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void ProgressView::Show(const RunReading& reading, Clock::time_point started, Clock::time_point now) {
  rate_.Add(reading.processed, reading.total, now);
  const double elapsed = std::chrono::duration<double>(now - started).count();
  std::vector<LinePart> parts = Parts(reading, elapsed, rate_);
  if (!columns_) {
    // Plain lines follow the run's counters; a repeat of the same counters adds nothing.
    const std::string counters = parts[0].text + " " + reading.employee;
    if (counters == last_line_) return;
    last_line_ = counters;
    out_ << "Progreso: " << Join(parts) << '\n' << std::flush;
    return;
  }
  const int columns = columns_();
  parts.insert(parts.begin(),
               LinePart{Bar(reading, columns < kNarrowColumns ? kNarrowBarWidth : kBarWidth), 4});
  out_ << "\r\x1b[2K" << FitLine(parts, columns) << std::flush;
  drawn_ = true;
}

void ProgressView::Finish() {
  if (columns_ && drawn_) out_ << "\r\x1b[2K" << std::flush;
  drawn_ = false;
}

}  // namespace host
