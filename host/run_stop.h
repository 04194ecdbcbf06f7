#pragma once
// Stops the module's live run from beside its window: the host's own connection to the
// session's application server (made like the module's worker makes one, from the session the
// module logged in) asks Detener for the company and session of the run, on a thread of its
// own, again and again until the server has taken the request or the run has ended.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace host {

class RunStopper {
 public:
  RunStopper() = default;
  // Stops asking and waits for the thread.
  ~RunStopper();
  RunStopper(const RunStopper&) = delete;
  RunStopper& operator=(const RunStopper&) = delete;

  // Starts asking; a second call does nothing. Any thread.
  void Request();
  // The run's start handler has returned: there is nothing left to stop.
  void RunEnded();
  // Request was called.
  bool requested() const;
  // The server took the request: the run stops after the employees it is writing.
  bool taken() const;
  // Why the last request was refused (empty when none was).
  std::string refusal() const;

 private:
  void Ask();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool requested_ = false;
  bool ended_ = false;
  bool taken_ = false;
  std::string refusal_;
  std::thread thread_;
};

}  // namespace host
