#include "server/login_throttle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using server::LoginThrottle;
using std::chrono::milliseconds;

TEST(LoginThrottle, DoublesFromAQuarterSecondUpToFourSeconds) {
  LoginThrottle throttle;
  std::vector<long> delays;
  for (int i = 0; i < 7; ++i) {
    delays.push_back(static_cast<long>(throttle.DelayFor("DEMO", "10.0.0.1").count()));
    throttle.RecordFailure("DEMO", "10.0.0.1");
  }
  EXPECT_EQ(delays, (std::vector<long>{0, 250, 500, 1000, 2000, 4000, 4000}));
}

TEST(LoginThrottle, CountsPerUserAndPerAddress) {
  LoginThrottle throttle;
  for (int i = 0; i < 3; ++i) throttle.RecordFailure("demo", "10.0.0.1");
  // The same user from elsewhere, and another user from the same place, both wait.
  EXPECT_EQ(throttle.DelayFor("DEMO ", "10.0.0.2"), milliseconds(1000));
  EXPECT_EQ(throttle.DelayFor("otro", "10.0.0.1"), milliseconds(1000));
  EXPECT_EQ(throttle.DelayFor("otro", "10.0.0.2"), milliseconds(0));
}

TEST(LoginThrottle, ASuccessfulLoginForgetsTheFailures) {
  LoginThrottle throttle;
  for (int i = 0; i < 4; ++i) throttle.RecordFailure("demo", "10.0.0.1");
  throttle.RecordSuccess("demo", "10.0.0.1");
  EXPECT_EQ(throttle.DelayFor("demo", "10.0.0.1"), milliseconds(0));
}

TEST(LoginThrottle, WaitSleepsThroughTheGivenSleeper) {
  std::vector<milliseconds> slept;
  LoginThrottle throttle([&](milliseconds d) { slept.push_back(d); });
  throttle.Wait("demo", "a");
  throttle.RecordFailure("demo", "a");
  throttle.RecordFailure("demo", "a");
  throttle.Wait("demo", "a");
  EXPECT_EQ(slept, (std::vector<milliseconds>{milliseconds(500)}));
}

TEST(LoginThrottle, KeepsBoundedMemoryUnderAFlood) {
  LoginThrottle throttle;
  for (std::size_t i = 0; i < LoginThrottle::kMaxEntries + 50; ++i)
    throttle.RecordFailure("u" + std::to_string(i), "10.0.0.1");
  // The oldest users were forgotten, the address still waits.
  EXPECT_EQ(throttle.DelayFor("u0", "elsewhere"), milliseconds(0));
  EXPECT_EQ(throttle.DelayFor("nobody", "10.0.0.1"), LoginThrottle::kMaxDelay);
}

}  // namespace
