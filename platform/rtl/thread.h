#pragma once
// The runtime library's thread object: a body (Execute) that runs on its own thread, started at
// once or on Start, with a priority, a termination request, a finished flag and the error that
// ended it kept for the owner. It is never freed automatically.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

// tpHigher is one step above normal. On Linux the steps map to the thread's nice value; a
// raise the system refuses (no privilege) is recorded and the thread runs at normal priority.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

class PLATFORM_API TThread {
 public:
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  // Requests termination and waits for the body. A subclass whose Execute uses its own members
  // must do the same in its own destructor (TerminateAndWait), before those members go.
  virtual ~TThread();

  // Makes T; unless it was created suspended, its body starts once the whole object is built.
  template <class T, class... Args>
  static std::unique_ptr<T> Create(Args&&... args) {
    auto thread = std::make_unique<T>(std::forward<Args>(args)...);
    if (!thread->createSuspended_) thread->Start();
    return thread;
  }

  // Runs Execute on a new thread. EThread when already started.
  void Start();
  bool Started() const noexcept { return started_.load(); }
  bool Suspended() const noexcept { return !started_.load(); }

  // Only sets the request; Execute checks Terminated() and returns. Any thread.
  void Terminate() noexcept { terminated_.store(true); }
  bool Terminated() const noexcept { return terminated_.load(); }

  // True once the body has ended, normally or by an error; then ReturnValue, FatalException and
  // what Execute wrote are safe to read from any thread.
  bool Finished() const noexcept { return finished_.load(std::memory_order_acquire); }

  // Blocks until the body has ended and returns ReturnValue; at once when never started.
  // EThread when called from the thread itself.
  Integer WaitFor();

  // The requested priority. Applied when the body starts, or at once when it runs already.
  TThreadPriority Priority() const noexcept { return priority_.load(); }
  void SetPriority(TThreadPriority priority);
  // Whether the system took the requested priority (false until the body has started, or when
  // it refused).
  bool PriorityApplied() const noexcept { return priorityApplied_.load(); }

  // The error that left Execute, or null after a clean end. Never re-raised by the thread.
  std::exception_ptr FatalException() const noexcept { return fatalException_; }
  // Its message (rtl::Exception's Message, or what() of another exception); empty when none.
  const String& FatalMessage() const noexcept { return fatalMessage_; }

  Integer ReturnValue() const noexcept { return returnValue_.load(); }

  // Runs on the worker thread after Execute, before Finished becomes true. An error it raises
  // is dropped.
  std::function<void(TThread* Sender)> OnTerminate;
  // Runs on the worker thread right after Finished becomes true, e.g. to wake a waiting UI
  // thread. An error it raises is dropped.
  void SetFinishHook(std::function<void()> hook) { finishHook_ = std::move(hook); }

 protected:
  explicit TThread(bool CreateSuspended);
  // The body. An error that leaves it is kept as FatalException.
  virtual void Execute() = 0;
  void SetReturnValue(Integer value) noexcept { returnValue_.store(value); }
  // Terminate, then wait for the body; never throws.
  void TerminateAndWait() noexcept;

 private:
  void Run() noexcept;
  void ApplyPriority() noexcept;

  const bool createSuspended_;
  std::atomic<bool> started_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<TThreadPriority> priority_{tpNormal};
  std::atomic<bool> priorityApplied_{false};
  std::atomic<Integer> returnValue_{0};
  // The kernel's id of the running body, 0 before it starts.
  std::atomic<int> systemId_{0};
  // The body's thread, for the calls it must not make on itself.
  std::atomic<std::thread::id> workerId_{};
  std::exception_ptr fatalException_;
  String fatalMessage_;
  std::function<void()> finishHook_;
  std::mutex joinMutex_;
  std::thread thread_;
};

}  // namespace rtl
