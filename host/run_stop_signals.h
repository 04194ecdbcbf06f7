#pragma once
// Ctrl+C and SIGTERM during a terminal run: the first asks the run to stop, the second leaves
// at once. The signals are taken from the whole process (blocked in every thread made after
// the watcher) and read on a thread of its own, so no handler runs at an awkward moment.
#include <functional>
#include <thread>

#include <signal.h>

namespace host {

class InterruptWatcher {
 public:
  // Blocks SIGINT and SIGTERM; call before any other thread starts. `first` runs on the
  // watcher's thread at the first signal, `second` at the next one (it should not return).
  InterruptWatcher(std::function<void()> first, std::function<void()> second);
  // Stops watching and gives the signals back to the process as they were.
  ~InterruptWatcher();
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

 private:
  void Watch();

  std::function<void()> first_;
  std::function<void()> second_;
  sigset_t previous_{};
  int signals_ = -1;  // signalfd
  int wake_ = -1;     // eventfd that ends the watch
  std::thread thread_;
};

}  // namespace host
