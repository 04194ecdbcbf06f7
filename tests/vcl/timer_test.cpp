// Timers tick from the UI thread's message loop.
#include "platform/vcl/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"
#include "vcl/recording_presenter.h"

using namespace vcl;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the loop until the count reaches n or a limit that only a lost tick reaches.
void RunUntil(const int& count, int n) {
  Application()->WaitForWork([&] { return count >= n; }, Clock::now() + 30s);
}

}  // namespace

TEST(Timer, TicksOnlyWhileTheLoopRuns) {
  auto timer = rtl::CreateUnowned<TTimer>();
  int ticks = 0;
  timer->OnTimer = [&](rtl::TObject* sender) {
    EXPECT_EQ(sender, timer.get());
    ++ticks;
  };
  timer->SetInterval(20);
  std::this_thread::sleep_for(70ms);
  EXPECT_EQ(ticks, 0);
  Application()->ProcessMessages();
  EXPECT_EQ(ticks, 1);  // missed ticks merge into one
  RunUntil(ticks, 3);
  EXPECT_EQ(ticks, 3);
}

TEST(Timer, DisabledOrZeroIntervalFiresNothing) {
  auto timer = rtl::CreateUnowned<TTimer>();
  int ticks = 0;
  timer->OnTimer = [&](rtl::TObject*) { ++ticks; };
  timer->SetInterval(10);
  timer->SetEnabled(false);
  EXPECT_FALSE(Application()->WaitForWork(40ms));
  timer->SetEnabled(true);
  timer->SetInterval(0);
  EXPECT_FALSE(Application()->WaitForWork(40ms));
  EXPECT_EQ(ticks, 0);
}

TEST(Timer, ReEnablingRestartsTheCountdown) {
  auto timer = rtl::CreateUnowned<TTimer>();
  int ticks = 0;
  timer->OnTimer = [&](rtl::TObject*) { ++ticks; };
  timer->SetInterval(80);
  const auto start = Clock::now();
  std::this_thread::sleep_for(60ms);
  timer->SetEnabled(false);
  timer->SetEnabled(true);
  timer->SetEnabled(true);  // the same value changes nothing
  RunUntil(ticks, 1);
  EXPECT_GE(Clock::now() - start, 135ms);
}

TEST(Timer, TickErrorIsShownAndTheTimerKeepsRunning) {
  vcl_test::RecordingPresenter presenter;
  auto timer = rtl::CreateUnowned<TTimer>();
  int ticks = 0;
  timer->OnTimer = [&](rtl::TObject*) {
    ++ticks;
    throw rtl::EDatabaseError(u"provider failed");
  };
  timer->SetInterval(5);
  RunUntil(ticks, 2);
  EXPECT_EQ(ticks, 2);
  ASSERT_GE(presenter.errors.size(), 2u);
  EXPECT_EQ(presenter.errors[0].message, u"provider failed");
  EXPECT_EQ(presenter.errors[0].className, "EDatabaseError");
}

TEST(Timer, HandlerMayFreeItsOwnTimer) {
  auto owner = rtl::CreateUnowned<rtl::TComponent>();
  auto* timer = rtl::Create<TTimer>(owner.get());
  int ticks = 0;
  timer->OnTimer = [&](rtl::TObject*) {
    ++ticks;
    timer->Free();
  };
  timer->SetInterval(5);
  RunUntil(ticks, 1);
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_FALSE(Application()->WaitForWork(30ms));
  EXPECT_EQ(ticks, 1);
}

TEST(Timer, SlowHandlerDoesNotKeepProcessMessagesFromReturning) {
  auto timer = rtl::CreateUnowned<TTimer>();
  int ticks = 0;
  timer->OnTimer = [&](rtl::TObject*) {
    ++ticks;
    std::this_thread::sleep_for(15ms);  // longer than the interval
  };
  timer->SetInterval(5);
  std::this_thread::sleep_for(10ms);
  Application()->ProcessMessages();
  EXPECT_EQ(ticks, 1);
}

TEST(Timer, NestedLoopInsideATickDoesNotRunTheSameTickAgain) {
  auto timer = rtl::CreateUnowned<TTimer>();
  int depth = 0;
  int deepest = 0;
  int ticks = 0;
  timer->OnTimer = [&](rtl::TObject*) {
    ++ticks;
    ++depth;
    deepest = std::max(deepest, depth);
    Application()->ProcessMessages();  // the monitor's redraw pumps the queue
    --depth;
  };
  timer->SetInterval(200);
  RunUntil(ticks, 2);
  EXPECT_EQ(deepest, 1);
}
