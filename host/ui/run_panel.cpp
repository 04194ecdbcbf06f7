#include "host/ui/run_panel.h"

namespace host::ui {

nlohmann::json RunPanel::Describe(const RunReading& reading, ProgressRate::Clock::time_point now) {
  // A new run of the session starts its pace afresh.
  if (reading.since != run_since_) {
    rate_ = ProgressRate();
    run_since_ = reading.since;
  }
  rate_.Add(reading.processed, reading.total, now);
  const auto per_second = rate_.PerSecond();
  const auto left = rate_.SecondsLeft();
  return {{"running", reading.running},
          {"processed", reading.processed},
          {"total", reading.total},
          {"percent", PercentDone(reading.processed, reading.total)},
          {"employee", reading.employee},
          {"elapsed", FormatSeconds(std::chrono::duration<double>(now - reading.since).count())},
          {"rate", per_second ? FormatRate(*per_second) : std::string()},
          {"left", left && reading.running ? "faltan " + FormatSeconds(*left) : std::string()}};
}

}  // namespace host::ui
