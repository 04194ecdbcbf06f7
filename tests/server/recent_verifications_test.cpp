// A password proved right is taken at once for a while, and only that same password against that
// same stored hash; anything else takes the full check.
#include <gtest/gtest.h>

#include "server/password.h"
#include "server/recent_verifications.h"

namespace {

using server::RecentVerifications;

class RecentVerificationsTest : public ::testing::Test {
 protected:
  RecentVerifications recent_{[this](std::string_view password, std::string_view hash) {
                                ++full_checks_;
                                return server::VerifyPassword(password, hash);
                              },
                              [this] { return now_; }};
  RecentVerifications::Clock::time_point now_{};
  int full_checks_ = 0;
};

TEST_F(RecentVerificationsTest, ASuccessIsTakenAtOnceUntilItsTimeIsUp) {
  const std::string hash = server::HashPassword("clave uno");
  EXPECT_TRUE(recent_.Verify("clave uno", hash));
  EXPECT_TRUE(recent_.Verify("clave uno", hash));
  EXPECT_EQ(full_checks_, 1);
  now_ += std::chrono::seconds(RecentVerifications::kKeepSeconds);
  EXPECT_TRUE(recent_.Verify("clave uno", hash));
  EXPECT_EQ(full_checks_, 2);
}

TEST_F(RecentVerificationsTest, OnlyTheSamePasswordAgainstTheSameHashIsRemembered) {
  const std::string hash = server::HashPassword("clave uno");
  const std::string changed = server::HashPassword("clave dos");
  ASSERT_TRUE(recent_.Verify("clave uno", hash));
  struct Case {
    const char* password;
    const std::string& hash;
    bool right;
  };
  const Case cases[] = {
      {"clave un", hash, false},      // a wrong password, however close
      {"clave uno ", hash, false},    // nor one with more
      {"clave uno", changed, false},  // the user's password was changed since
      {"clave dos", changed, true},   // the new one, checked in full
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    const int before = full_checks_;
    EXPECT_EQ(recent_.Verify(c.password, c.hash), c.right);
    EXPECT_EQ(full_checks_, before + 1);
  }
  EXPECT_FALSE(recent_.Verify("clave un", hash)) << "a failure is never remembered";
}

}  // namespace
