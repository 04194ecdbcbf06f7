#pragma once
// Shows the run the host follows on the console: a bar redrawn in place on a terminal, fitted
// to its width, or plain lines otherwise (one per change), with the position, the percentage,
// the elapsed time, the employee, and the rate and time left the host estimates.
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/progress_rate.h"
#include "host/run_follower.h"

namespace host {

class ProgressView {
 public:
  using Clock = std::chrono::steady_clock;
  // `columns` gives the terminal's width; without it the view writes plain lines.
  ProgressView(std::ostream& out, std::function<int()> columns) : out_(out), columns_(std::move(columns)) {}

  // Draws the reading taken at `now` of a run that started at `started`; a plain view writes
  // only what changed.
  void Show(const RunReading& reading, Clock::time_point started, Clock::time_point now = Clock::now());
  // Clears the bar's line on a terminal, so that what follows starts at its left edge.
  void Finish();

 private:
  std::ostream& out_;
  std::function<int()> columns_;
  bool drawn_ = false;
  std::string last_line_;
  ProgressRate rate_;
};

// One piece of the progress line; the lower its rank, the longer it stays as the width shrinks.
struct LinePart {
  std::string text;
  int rank = 0;
};

// The parts, in their order, joined by two blanks, leaving out the highest ranks until the line
// fits in `columns` - 1 characters (a line that reaches the last column wraps on some
// terminals); what still does not fit is cut. Counts characters, not bytes.
std::string FitLine(const std::vector<LinePart>& parts, int columns);

// The width of the terminal on standard output; 80 when it cannot tell.
int TerminalColumns();

}  // namespace host
