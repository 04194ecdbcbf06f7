#pragma once
// The UI thread's queue of things to do: work posted by any thread, timers and repaint
// notices. Below the application object, which owns one and runs it on the UI thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/vcl/handle_table.h"

namespace vcl {

class MessageLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using TimerId = std::uint64_t;
  using Work = std::function<void()>;

  // Queues work for the UI thread and wakes it. Any thread.
  void post(Work work);
  // Wakes a waiting UI thread, or makes its next wait return at once. Any thread.
  void wake();

  // A timer that ticks every interval from now on (ticks that fall due while the loop is busy
  // merge into one). interval must be > 0. Any thread.
  TimerId addTimer(std::chrono::milliseconds interval, Work tick);
  // The timer never ticks again, not even later in a round already under way. Any thread.
  void removeTimer(TimerId id);
  std::size_t timerCount() const;

  // Notes that a control needs repainting; one notice per control until it is delivered.
  void queueRepaint(HWND handle);
  // Takes back a pending notice; true when there was one.
  bool takeRepaint(HWND handle);

  struct Handlers {
    std::function<void(HWND)> repaint;
    std::function<void(std::exception_ptr)> error;
  };
  // Runs what is pending, round after round, until nothing is: posted work in the order it
  // was posted, then due timers (each at most once per call, so a slow timer cannot keep the
  // call from returning), then repaint notices. An exception of one item goes to
  // handlers.error and the others still run. Work that posts work again keeps it going.
  void processPending(const Handlers& handlers);

  // Blocks without using the processor until something is pending (posted work, a due timer,
  // a repaint notice) or a wake-up comes, or until deadline. False only when the deadline
  // passed with none of these.
  bool waitForPending(Clock::time_point deadline);

 private:
  struct Timer {
    std::chrono::milliseconds interval;
    Clock::time_point due;
    std::shared_ptr<Work> tick;
  };

  bool pendingLocked(Clock::time_point now) const;
  Clock::time_point nextDueLocked() const;

  mutable std::mutex mutex_;
  std::condition_variable wakeup_;
  std::deque<Work> posted_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimerId_ = 1;
  std::vector<HWND> repaints_;
  bool woken_ = false;
};

}  // namespace vcl
