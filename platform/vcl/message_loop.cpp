/*
 * Queues work, timers and repaint notices under one mutex and runs them on the thread that calls
 * processPending. That thread alternates between waitForPending, which sleeps until something is
 * there, and processPending, which empties the queues. Handlers run with the mutex released, so
 * they may post work, add or remove timers and queue repaints themselves.
 */
#include "platform/vcl/message_loop.h"

#include <algorithm>
#include <utility>

namespace vcl {

void MessageLoop::post(Work work) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
  }
  wakeup_.notify_all();
}

void MessageLoop::wake() {
  {
    std::lock_guard lock(mutex_);
    // The flag stays set until a wait consumes it, so a wake that comes before the wait is not
    // lost.
    woken_ = true;
  }
  wakeup_.notify_all();
}

MessageLoop::TimerId MessageLoop::addTimer(std::chrono::milliseconds interval, Work tick) {
  TimerId id;
  {
    std::lock_guard lock(mutex_);
    id = nextTimerId_++;
    timers_.emplace(id, Timer{interval, Clock::now() + interval, std::make_shared<Work>(std::move(tick))});
  }
  // A waiting thread must take the new deadline into account.
  wakeup_.notify_all();
  return id;
}

// No notification is needed: a thread waiting for this timer's deadline wakes then, finds nothing
// due and waits again.
void MessageLoop::removeTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

std::size_t MessageLoop::timerCount() const {
  std::lock_guard lock(mutex_);
  return timers_.size();
}

void MessageLoop::queueRepaint(HWND handle) {
  std::lock_guard lock(mutex_);
  if (std::find(repaints_.begin(), repaints_.end(), handle) == repaints_.end()) repaints_.push_back(handle);
}

bool MessageLoop::takeRepaint(HWND handle) {
  std::lock_guard lock(mutex_);
  auto it = std::find(repaints_.begin(), repaints_.end(), handle);
  if (it == repaints_.end()) return false;
  repaints_.erase(it);
  return true;
}

void MessageLoop::processPending(const Handlers& handlers) {
  // Keeps one failing item from stopping the rest; without an error handler its exception is
  // dropped.
  auto run = [&handlers](const Work& work) {
    try {
      work();
    } catch (...) {
      if (handlers.error) handlers.error(std::current_exception());
    }
  };
  // Timers that have run in this call, over all its rounds.
  std::vector<TimerId> ticked;
  for (;;) {
    bool didSomething = false;

    std::deque<Work> work;
    {
      std::lock_guard lock(mutex_);
      // Takes the whole batch at once. Work posted by these items lands in the emptied queue and
      // runs in the next round.
      work.swap(posted_);
    }
    for (const Work& item : work) {
      didSomething = true;
      run(item);
    }

    const Clock::time_point now = Clock::now();
    std::vector<std::pair<Clock::time_point, TimerId>> due;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [id, timer] : timers_) {
        if (timer.due <= now && std::find(ticked.begin(), ticked.end(), id) == ticked.end()) {
          due.emplace_back(timer.due, id);
        }
      }
    }
    // Earliest deadline first; equal deadlines go by id, the order in which the timers were added.
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
      std::shared_ptr<Work> tick;
      {
        std::lock_guard lock(mutex_);
        auto it = timers_.find(id);
        if (it == timers_.end()) continue;  // removed by an earlier tick of this round
        // Counted from now, not from the missed deadline: a 100 ms timer due at 1000 but reached
        // at 1350 ticks once and is next due at 1450.
        it->second.due = now + it->second.interval;
        // Shares ownership of the function, so a tick may remove its own timer without destroying
        // the code that is running.
        tick = it->second.tick;
      }
      ticked.push_back(id);
      didSomething = true;
      run(*tick);
    }

    std::vector<HWND> repaints;
    {
      std::lock_guard lock(mutex_);
      repaints.swap(repaints_);
    }
    for (HWND handle : repaints) {
      didSomething = true;
      if (handlers.repaint) run([&handlers, handle] { handlers.repaint(handle); });
    }

    if (!didSomething) return;
  }
}

// The caller must hold mutex_. Without timers the next deadline is time_point::max(), which never
// counts as due.
bool MessageLoop::pendingLocked(Clock::time_point now) const {
  return !posted_.empty() || !repaints_.empty() || nextDueLocked() <= now;
}

MessageLoop::Clock::time_point MessageLoop::nextDueLocked() const {
  Clock::time_point next = Clock::time_point::max();
  for (const auto& entry : timers_) next = std::min(next, entry.second.due);
  return next;
}

bool MessageLoop::waitForPending(Clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // Checks everything again after each wake-up, since a condition variable can wake for no reason
  // and a new timer may have moved the deadline.
  for (;;) {
    if (woken_) {
      woken_ = false;
      return true;
    }
    const Clock::time_point now = Clock::now();
    if (pendingLocked(now)) return true;
    if (now >= deadline) return false;
    const Clock::time_point until = std::min(deadline, nextDueLocked());
    if (until == Clock::time_point::max()) {
      // An unbounded wait_until overflows the clock arithmetic and returns at once.
      wakeup_.wait(lock);
    } else {
      wakeup_.wait_until(lock, until);
    }
  }
}

}  // namespace vcl
