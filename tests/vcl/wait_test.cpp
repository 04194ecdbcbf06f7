// The UI thread's wait blocks until there is something to do, and uses no processor meanwhile.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/vcl/application.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/timer.h"

using namespace vcl;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Processor time used by the calling thread.
std::chrono::microseconds ThreadCpuTime() {
  rusage usage{};
  // RUSAGE_THREAD leaves out the other threads, so a worker's activity does not distort the
  // figure. User and system time are added together.
  getrusage(RUSAGE_THREAD, &usage);
  return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Work or a wake-up left by an earlier test could end a wait too soon, so the queue is drained
// first. The worker is joined at the end, because destroying a thread that is still joinable
// terminates the program.
class WaitTest : public ::testing::Test {
 protected:
  void SetUp() override { Application()->ProcessMessages(); }
  void TearDown() override {
    if (worker.joinable()) worker.join();
  }
  std::thread worker;
};

}  // namespace

TEST_F(WaitTest, PostFromAnotherThreadWakesTheWaitAndRunsOnTheUiThread) {
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  worker = std::thread([&] {
    std::this_thread::sleep_for(300ms);
    Application()->Post([&] {
      // Stored before the flag, so that the id is in place once the wait's condition sees the flag
      // set.
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  // The worker sleeps for 300 ms. Staying under 30 ms of processor time on the waiting thread
  // shows that the wait blocks and does not poll.
  const auto cpuBefore = ThreadCpuTime();
  const auto start = Clock::now();
  EXPECT_TRUE(Application()->WaitForWork([&] { return ran.load(); }, start + 10s));
  const auto waited = Clock::now() - start;
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  // Slightly under the worker's 300 ms, to allow for the start time being read after the thread
  // was launched.
  EXPECT_GE(waited, 290ms);
  EXPECT_LT(ThreadCpuTime() - cpuBefore, 30ms) << "the wait used the processor";
}

TEST_F(WaitTest, WakeFromAFinishingWorkerEndsTheWait) {
  std::atomic<bool> finished{false};
  worker = std::thread([&] {
    std::this_thread::sleep_for(300ms);
    finished = true;
    Application()->Wake();
  });
  const auto cpuBefore = ThreadCpuTime();
  // Nothing else wakes the wait before its deadline: a lost wake-up ends it with false.
  EXPECT_TRUE(Application()->WaitForWork([&] { return finished.load(); }, Clock::now() + 30s));
  EXPECT_LT(ThreadCpuTime() - cpuBefore, 30ms) << "the wait used the processor";
}

TEST_F(WaitTest, WakeBeforeTheWaitIsNotLost) {
  std::atomic<bool> finished{false};
  worker = std::thread([&] {
    finished = true;
    Application()->Wake();
  });
  worker.join();
  EXPECT_TRUE(Application()->WaitForWork(30s));    // a lost wake-up would end it with false
  EXPECT_FALSE(Application()->WaitForWork(10ms));  // consumed
}

TEST_F(WaitTest, DueTimerEndsTheWaitAndRunsItsTick) {
  auto timer = rtl::CreateUnowned<TTimer>();
  int ticks = 0;
  timer->OnTimer = [&](rtl::TObject*) { ++ticks; };
  timer->SetInterval(300);
  const auto cpuBefore = ThreadCpuTime();
  const auto start = Clock::now();
  EXPECT_TRUE(Application()->WaitForWork(start + 10s));
  EXPECT_EQ(ticks, 1);
  EXPECT_GE(Clock::now() - start, 290ms);
  EXPECT_LT(ThreadCpuTime() - cpuBefore, 30ms) << "the wait used the processor";
}

TEST_F(WaitTest, DeadlineWithNothingToDoReturnsFalse) {
  const auto start = Clock::now();
  EXPECT_FALSE(Application()->WaitForWork(50ms));
  EXPECT_GE(Clock::now() - start, 45ms);
  // With a condition, false means that the deadline passed before the condition became true.
  EXPECT_FALSE(Application()->WaitForWork([] { return false; }, Clock::now() + 30ms));
}

TEST_F(WaitTest, IdleRunsAfterWhatWokeTheWait) {
  std::vector<std::string> order;
  Application()->OnIdle = [&](rtl::TObject*) { order.push_back("idle"); };
  Application()->Post([&] { order.push_back("work"); });
  EXPECT_TRUE(Application()->WaitForWork(30s));
  EXPECT_FALSE(Application()->WaitForWork(10ms));  // a timeout is no wake-up: no idle
  Application()->OnIdle = nullptr;
  EXPECT_EQ(order, (std::vector<std::string>{"work", "idle"}));
}

TEST_F(WaitTest, HandlersRunReEntrantlyInsideTheWait) {
  // The start handler waits for the worker while the user presses "Actualizar".
  std::atomic<bool> finished{false};
  int refreshes = 0;
  worker = std::thread([&] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(20ms);
      // The counter needs no atomic: the worker only posts, and the increments run on the UI
      // thread.
      Application()->Post([&] { ++refreshes; });
    }
    // Set after the third post, so the wait has all three in its queue by the time it can see the
    // flag and must run them before returning.
    finished = true;
    Application()->Wake();
  });
  Application()->WaitForWork([&] { return finished.load(); });
  EXPECT_EQ(refreshes, 3);
}

TEST_F(WaitTest, PostedWorkRunsInOrderAndAnErrorDoesNotStopTheRest) {
  std::vector<int> order;
  Application()->Post([&] { order.push_back(1); });
  // The loop catches this for the one callback and reports it on stderr; the callbacks queued
  // behind it still run.
  Application()->Post([] { throw std::runtime_error("host callback failed"); });
  Application()->Post([&] {
    order.push_back(2);
    Application()->Post([&] { order.push_back(3); });  // still in the same call
  });
  ::testing::internal::CaptureStderr();
  Application()->ProcessMessages();
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(stderrText.find("host callback failed"), std::string::npos);
}

TEST_F(WaitTest, LoopBelongsToTheUiThread) {
  // Both loop functions must throw when called from a thread other than the UI thread. The
  // exceptions are caught inside the worker, since one that escaped a thread would terminate the
  // program.
  std::atomic<int> refused{0};
  worker = std::thread([&] {
    try {
      Application()->ProcessMessages();
    } catch (const EInvalidOperation&) {
      ++refused;
    }
    try {
      Application()->WaitForWork(10ms);
    } catch (const EInvalidOperation&) {
      ++refused;
    }
  });
  worker.join();
  EXPECT_EQ(refused, 2);
}
