// The thread object: start rules, the finished flag, errors kept, termination, priority.
#include "platform/rtl/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/rtl/exceptions.h"

using namespace std::chrono_literals;

namespace {

// Runs the body it is given; counts its runs.
class BodyThread : public rtl::TThread {
 public:
  explicit BodyThread(bool suspended, std::function<void(BodyThread&)> body = nullptr)
      : TThread(suspended), body_(std::move(body)) {}
  // The wait has to happen here, in the derived destructor: once it returns, body_ is destroyed
  // and the Execute override is gone, and a worker still running would use both.
  ~BodyThread() override { TerminateAndWait(); }

  std::atomic<int> runs{0};
  // Nice values run from -20 to 19, so 999 means that the body has not run yet.
  std::atomic<int> niceSeen{999};
  using TThread::SetReturnValue;

 protected:
  void Execute() override {
    ++runs;
    // On Linux the nice value belongs to the single thread, so passing the thread id reads the
    // worker's own value and not that of the main thread.
    niceSeen = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (body_) body_(*this);
  }

 private:
  std::function<void(BodyThread&)> body_;
};

}  // namespace

TEST(Thread, CreatedSuspendedRunsOnlyAfterStartAndOnlyOnce) {
  BodyThread thread(true, [](BodyThread& self) { self.SetReturnValue(42); });
  // Gives a thread that was started by mistake the time to run and be noticed.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(thread.runs, 0);
  EXPECT_TRUE(thread.Suspended());
  EXPECT_FALSE(thread.Finished());

  thread.Start();
  EXPECT_EQ(thread.WaitFor(), 42);
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.runs, 1);
  EXPECT_FALSE(thread.FatalException());
  // A finished thread cannot be started again; the attempt raises, and the run count below stays
  // at 1.
  EXPECT_THROW(thread.Start(), rtl::EThread);
  EXPECT_EQ(thread.runs, 1);
}

TEST(Thread, NotSuspendedStartsOnceFullyBuilt) {
  // Create starts the worker after construction is complete. A start from the base constructor
  // could call Execute before BodyThread and its body_ exist.
  auto thread = rtl::TThread::Create<BodyThread>(false, [](BodyThread& self) { self.SetReturnValue(7); });
  EXPECT_EQ(thread->WaitFor(), 7);
  EXPECT_TRUE(thread->Started());
  EXPECT_TRUE(thread->Finished());
}

TEST(Thread, AnErrorThatLeavesExecuteIsKeptNotRaised) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::u16string message;
  } cases[] = {
      {"platform error", [] { throw rtl::EConvertError(u"'x' no es un entero válido"); },
       u"'x' no es un entero válido"},
      {"standard error", [] { throw std::runtime_error("se cayó"); }, u"se cayó"},
      {"anything else", [] { throw 5; }, u"Unknown exception"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The body refers to c of this loop pass, which is sound because the thread is destroyed, and
    // so waited for, before the pass ends.
    BodyThread thread(true, [&](BodyThread&) { c.raise(); });
    thread.Start();
    EXPECT_NO_THROW(thread.WaitFor());
    EXPECT_TRUE(thread.Finished());
    ASSERT_TRUE(thread.FatalException());
    EXPECT_EQ(thread.FatalMessage(), c.message);
  }
  BodyThread thread(true, [](BodyThread&) { throw rtl::EConvertError(u"malo"); });
  thread.Start();
  thread.WaitFor();
  // The stored exception keeps its original type, so a caller can rethrow it and catch it as
  // usual.
  EXPECT_THROW(std::rethrow_exception(thread.FatalException()), rtl::EConvertError);
}

TEST(Thread, TerminateIsARequestTheBodyAnswers) {
  BodyThread thread(true, [](BodyThread& self) {
    while (!self.Terminated()) std::this_thread::sleep_for(1ms);
    self.SetReturnValue(1);
  });
  thread.Start();
  while (thread.runs == 0) std::this_thread::sleep_for(1ms);
  // Leaves the body time to end on its own, so the check that follows shows it runs on until it is
  // asked to stop.
  std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(thread.Finished());
  thread.Terminate();
  EXPECT_EQ(thread.WaitFor(), 1);
}

TEST(Thread, DestroyingARunningThreadTerminatesAndJoins) {
  // Declared outside the block so that it outlives the worker that sets it.
  std::atomic<bool> left{false};
  {
    BodyThread thread(true, [&](BodyThread& self) {
      while (!self.Terminated()) std::this_thread::sleep_for(1ms);
      left = true;
    });
    thread.Start();
    while (thread.runs == 0) std::this_thread::sleep_for(1ms);
  }
  // Holds only if the destructor both asked the body to stop and waited for it to leave.
  EXPECT_TRUE(left);
}

TEST(Thread, TerminatedBeforeStartSkipsTheBodyButFinishes) {
  BodyThread thread(true);
  thread.Terminate();
  // Starting is still allowed after Terminate: the thread goes through its life and reports
  // Finished, but Execute is never entered.
  thread.Start();
  thread.WaitFor();
  EXPECT_EQ(thread.runs, 0);
  EXPECT_TRUE(thread.Finished());
}

TEST(Thread, WaitForWithoutStartReturnsAndFromItselfRaises) {
  BodyThread idle(true);
  // A thread that was never started has nothing to wait for, so this returns 0 at once instead of
  // blocking.
  EXPECT_EQ(idle.WaitFor(), 0);

  // A thread waiting for itself would never wake up. WaitFor raises instead, and as that happens
  // inside Execute the error is kept as the fatal exception.
  BodyThread thread(true, [](BodyThread& self) { self.WaitFor(); });
  thread.Start();
  thread.WaitFor();
  ASSERT_TRUE(thread.FatalException());
  EXPECT_THROW(std::rethrow_exception(thread.FatalException()), rtl::EThread);
}

TEST(Thread, OnTerminateRunsBeforeFinishedAndTheHookAfter) {
  std::atomic<int> order{0};
  std::atomic<bool> finishedInOnTerminate{true};
  std::atomic<bool> finishedInHook{false};
  rtl::TThread* sender = nullptr;
  BodyThread thread(true, [](BodyThread& self) { self.SetReturnValue(3); });
  thread.OnTerminate = [&](rtl::TThread* s) {
    sender = s;
    finishedInOnTerminate = s->Finished();
    // Each step appends a digit: 0 becomes 1 here and 12 in the finish hook. The reverse order
    // would give 21, and a missing call a single digit.
    order = order * 10 + 1;
  };
  thread.SetFinishHook([&] {
    finishedInHook = thread.Finished();
    order = order * 10 + 2;
  });
  thread.Start();
  // The checks below need WaitFor to return only after the finish hook has run as well, not as
  // soon as the finished flag is set.
  thread.WaitFor();
  EXPECT_EQ(order, 12);
  EXPECT_EQ(sender, &thread);
  EXPECT_FALSE(finishedInOnTerminate);
  EXPECT_TRUE(finishedInHook);
}

TEST(Thread, ErrorsOfTheHooksAreDropped) {
  BodyThread thread(true);
  thread.OnTerminate = [](rtl::TThread*) { throw std::runtime_error("on terminate"); };
  thread.SetFinishHook([] { throw rtl::Exception(u"hook"); });
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  // An error from a hook is not stored either: FatalException speaks for Execute alone.
  EXPECT_FALSE(thread.FatalException());
}

TEST(Thread, PriorityIsAppliedAtStartOrRecordedWhenRefused) {
  const int base = getpriority(PRIO_PROCESS, 0);
  {
    // Lowering needs no privilege.
    BodyThread thread(true);
    thread.SetPriority(rtl::tpLower);
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(thread.Priority(), rtl::tpLower);
    EXPECT_TRUE(thread.PriorityApplied());
    // The worker reads this value from inside Execute, so the priority has to be in place before
    // the body begins.
    EXPECT_EQ(thread.niceSeen, 5);
  }
  {
    BodyThread thread(true);
    thread.SetPriority(rtl::tpHigher);
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(thread.Priority(), rtl::tpHigher);
    // Raising priority may need a privilege the run lacks. If it is refused, the thread runs at
    // the nice value it inherited, yet Priority still returns what was asked for and
    // PriorityApplied tells the difference.
    EXPECT_EQ(thread.niceSeen, thread.PriorityApplied() ? -5 : base);
  }
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), base) << "only the worker's own priority changes";
}
