#pragma once
// Follows the module's runs as the application server keeps them, on a thread of its own with a
// connection and a login of its own (made from the session the module logged in, as its worker
// makes one): the run's state and counters (Progreso) and the employee its registry row names
// (DtsPGnRgpro). The host shows that beside the module's window, so the
// operator sees the run move without pressing "Actualizar" and the UI thread never waits for it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace host {

struct RunReading {
  bool running = false;  // false once the run has ended
  int32_t total = 0;
  int32_t processed = 0;
  std::string employee;  // "code name" of the registry row, empty before its first step
  std::chrono::steady_clock::time_point since;  // when the follower first saw this run working
};

class RunFollower {
 public:
  using Clock = std::chrono::steady_clock;
  // The reads while a run works; between runs the state is read less often, so a run is seen
  // within kEveryBetweenRuns of its start.
  static constexpr std::chrono::milliseconds kEveryWhileRunning{250};
  static constexpr std::chrono::milliseconds kEveryBetweenRuns{500};

  // Requires: the module is loaded and logged in. Follows the runs of its session until it is
  // destroyed. `changed` runs on the follower's thread after each reading of a run seen working
  // (the last one when it has ended); it must not block.
  explicit RunFollower(std::function<void(const RunReading&)> changed);
  ~RunFollower();
  RunFollower(const RunFollower&) = delete;
  RunFollower& operator=(const RunFollower&) = delete;

  // The latest reading of a run seen working (the last one of the run once it ended); nullopt
  // before any run of the session was seen working.
  std::optional<RunReading> Latest() const;
  // Why it cannot follow (the login was refused, the server went away), empty while it can.
  std::string Problem() const;

 private:
  void Follow();
  void Publish(const RunReading& reading);
  void Fail(const std::string& problem);
  // Waits the interval; false once the follower is being destroyed.
  bool Pause(std::chrono::milliseconds interval);

  std::function<void(const RunReading&)> changed_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<RunReading> latest_;
  std::string problem_;
  std::thread thread_;
};

}  // namespace host
