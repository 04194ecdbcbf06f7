// The login throttle's counters in the database, on both databases: turns that double up to four
// seconds, per user and per address, one turn per attempt however many arrive at once, the same
// counters for every process, and a user's counter cleared only by its own login.
#include "server/login_throttle.h"

#include <gtest/gtest.h>

#include <vector>

#include "schema/schema_version.h"
#include "server_fixture.h"

namespace {

using server::LoginThrottle;
using std::chrono::milliseconds;

class LoginThrottleTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_.emplace(GetParam(), /*with_fixture=*/false);
    connection_ = db_->Open();
    schema::Initialise(*connection_);
  }
  // A throttle as one server process has it: its clock is the test's, its waits are recorded.
  LoginThrottle Throttle() {
    return LoginThrottle([this](milliseconds d) { slept_.push_back(d.count()); }, [this] { return now_; });
  }
  long Delay(LoginThrottle& throttle, const char* user, const char* address) {
    return static_cast<long>(throttle.DelayFor(*connection_, user, address).count());
  }

  std::optional<server_test::TestDatabase> db_;
  std::unique_ptr<dac::Connection> connection_;
  std::int64_t now_ = 1'800'000'000'000;
  std::vector<long> slept_;
};

TEST_P(LoginThrottleTest, TurnsDoubleFromAQuarterSecondUpToFourSeconds) {
  auto throttle = Throttle();
  std::vector<long> delays;
  for (int i = 0; i < 7; ++i) {
    delays.push_back(Delay(throttle, "DEMO", "10.0.0.1"));
    throttle.RecordFailure(*connection_, "DEMO", "10.0.0.1");
  }
  EXPECT_EQ(delays, (std::vector<long>{0, 250, 500, 1000, 2000, 4000, 4000}));
}

TEST_P(LoginThrottleTest, CountsPerUserAndPerAddress) {
  auto throttle = Throttle();
  for (int i = 0; i < 3; ++i) throttle.RecordFailure(*connection_, "demo", "10.0.0.1");
  EXPECT_EQ(Delay(throttle, "DEMO ", "10.0.0.2"), 1000);
  EXPECT_EQ(Delay(throttle, "otro", "10.0.0.1"), 1000);
  EXPECT_EQ(Delay(throttle, "otro", "10.0.0.2"), 0);
}

TEST_P(LoginThrottleTest, OnlyTheUsersOwnLoginClearsItsCounter) {
  auto throttle = Throttle();
  for (int i = 0; i < 4; ++i) throttle.RecordFailure(*connection_, "demo", "10.0.0.1");
  throttle.RecordSuccess(*connection_, "otro");  // someone else logs in from the same address
  EXPECT_EQ(Delay(throttle, "demo", "10.0.0.9"), 2000);
  throttle.RecordSuccess(*connection_, "demo");
  EXPECT_EQ(Delay(throttle, "demo", "10.0.0.9"), 0);
  EXPECT_EQ(Delay(throttle, "otro", "10.0.0.1"), 2000);  // the address's counter stays
}

TEST_P(LoginThrottleTest, AttemptsSentAtOnceTakeOneTurnEachAndTheRestAreRefused) {
  auto throttle = Throttle();
  for (int i = 0; i < 6; ++i) throttle.RecordFailure(*connection_, "demo", "10.0.0.1");
  // Twenty guesses at the same moment: one gets the next turn, the others none.
  int admitted = 0;
  for (int i = 0; i < 20; ++i) admitted += throttle.Wait(*connection_, "demo", "10.0.0.1") ? 1 : 0;
  EXPECT_EQ(admitted, 1);
  EXPECT_EQ(slept_, (std::vector<long>{4000}));
  now_ += 4000;  // its turn came: the next is a delay after it
  EXPECT_TRUE(throttle.Wait(*connection_, "demo", "10.0.0.1"));
  EXPECT_FALSE(throttle.Wait(*connection_, "demo", "10.0.0.1"));
}

TEST_P(LoginThrottleTest, EveryProcessSeesTheSameCountersAndAQuietQuarterHourForgetsThem) {
  auto first = Throttle();
  auto second = Throttle();  // another process, its own connection
  auto other_connection = db_->Open();
  for (int i = 0; i < 3; ++i) first.RecordFailure(*connection_, "demo", "10.0.0.1");
  EXPECT_EQ(second.DelayFor(*other_connection, "demo", "10.0.0.5").count(), 1000);
  now_ += std::chrono::duration_cast<milliseconds>(LoginThrottle::kForgetAfter).count() + 1;
  EXPECT_EQ(second.DelayFor(*other_connection, "demo", "10.0.0.1").count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Drivers, LoginThrottleTest, ::testing::Values("SQLITE", "PG"),
                         [](const auto& info) { return info.param; });

}  // namespace
