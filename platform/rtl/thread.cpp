/*
 * Runs a subclass's Execute on a std::thread and records how it ended. Start claims started_ and
 * launches Run, which publishes its ids, applies the priority, calls Execute and OnTerminate, sets
 * finished_ and calls the finish hook. Stopping is cooperative: Terminate only sets a flag that
 * Execute must check. joinMutex_ guards thread_ between Start, WaitFor and TerminateAndWait.
 */
#include "platform/rtl/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace rtl {

namespace {

int NiceValue(TThreadPriority priority) {
  switch (priority) {
    case tpIdle:
      return 19;
    case tpLowest:
      return 10;
    case tpLower:
      return 5;
    case tpNormal:
      return 0;
    case tpHigher:
      return -5;
    case tpHighest:
      return -10;
    case tpTimeCritical:
      return -20;
  }
  return 0;
}

}  // namespace

TThread::TThread(bool CreateSuspended) : createSuspended_(CreateSuspended) {}

TThread::~TThread() { TerminateAndWait(); }

void TThread::Start() {
  bool expected = false;
  // The exchange lets one caller through when several call Start at once. A failed launch resets
  // the flag, so Start can be tried again.
  if (!started_.compare_exchange_strong(expected, true)) {
    throw EThread(u"Cannot call Start on a running or suspended thread");
  }
  std::lock_guard lock(joinMutex_);
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error& error) {
    started_.store(false);
    throw EThread(u"Thread creation error: " + FromUtf8(error.what()));
  }
}

void TThread::Run() noexcept {
  workerId_.store(std::this_thread::get_id());
  systemId_.store(static_cast<int>(gettid()));
  ApplyPriority();
  // A thread terminated before it gets here skips Execute but still runs OnTerminate and becomes
  // finished.
  if (!terminated_.load()) {
    try {
      Execute();
    } catch (const Exception& error) {
      fatalMessage_ = error.Message();
      fatalException_ = std::current_exception();
    } catch (const std::exception& error) {
      fatalMessage_ = FromUtf8(error.what());
      fatalException_ = std::current_exception();
    } catch (...) {
      fatalMessage_ = u"Unknown exception";
      fatalException_ = std::current_exception();
    }
  }
  if (OnTerminate) {
    try {
      OnTerminate(this);
    } catch (...) {
    }
  }
  // This release store pairs with the acquire load in Finished(), so whoever sees true also sees
  // the error fields and what Execute wrote.
  finished_.store(true, std::memory_order_release);
  if (finishHook_) {
    try {
      finishHook_();
    } catch (...) {
    }
  }
}

void TThread::ApplyPriority() noexcept {
  const int id = systemId_.load();
  if (id == 0) return;
  // Linux keeps a nice value per thread; PRIO_PROCESS with a thread id sets only that thread.
  priorityApplied_.store(setpriority(PRIO_PROCESS, static_cast<id_t>(id), NiceValue(priority_.load())) == 0);
}

void TThread::SetPriority(TThreadPriority priority) {
  // Stored before the checks: if the worker has no id yet, ApplyPriority returns and Run applies
  // the new value itself.
  priority_.store(priority);
  if (started_.load() && !finished_.load()) ApplyPriority();
}

Integer TThread::WaitFor() {
  // Tested before the lock and the join, because a thread cannot wait for its own end.
  if (std::this_thread::get_id() == workerId_.load()) {
    throw EThread(u"Cannot call WaitFor on the thread itself");
  }
  std::lock_guard lock(joinMutex_);
  if (thread_.joinable()) thread_.join();
  return returnValue_.load();
}

void TThread::TerminateAndWait() noexcept {
  Terminate();
  std::lock_guard lock(joinMutex_);
  if (!thread_.joinable()) return;
  if (std::this_thread::get_id() == workerId_.load()) {
    thread_.detach();  // freed from its own body: nothing is left to wait for
  } else {
    thread_.join();
  }
}

}  // namespace rtl
