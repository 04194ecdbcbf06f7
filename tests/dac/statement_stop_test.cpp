// Stopping a statement while it runs: by its deadline, or from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "dac/driver_fixture.h"
#include "platform/rtl/exceptions.h"

namespace {

// Far longer than any test waits: only a stop ends it.
constexpr const char* kEndless =
    "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N) SELECT COUNT(*) FROM N";

class StatementStop : public DriverTest {
 protected:
  // The error the endless statement ended with, or "" when it gave a row.
  static std::string Outcome(dac::Connection& db) {
    try {
      db.prepare(kEndless)->step();
      return "";
    } catch (const rtl::EDatabaseError&) {
      return db.last_error().code;
    }
  }
};

TEST_P(StatementStop, ADeadlineStopsAStatementWithTheCancelError) {
  db_->set_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
  Outcome(*db_);
  EXPECT_TRUE(dac::IsCancelError(db_->last_error()))
      << db_->last_error().code << " " << db_->last_error().message;
  db_->set_deadline(std::chrono::steady_clock::time_point::max());
  EXPECT_EQ(scalar("SELECT 1").as_integer(), 1);
}

TEST_P(StatementStop, AnInterruptFromAnotherThreadStopsTheRunningStatement) {
  auto running = std::async(std::launch::async, [&] { return Outcome(*db_); });
  // Asked until it takes: the statement may not have started at the first ask.
  while (running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) db_->interrupt();
  const auto code = running.get();
  EXPECT_TRUE(dac::IsCancelError({code, ""})) << code << " " << db_->last_error().message;
  if (is_pg()) {
    EXPECT_FALSE(db_->is_alive());  // its backend was ended
    return;
  }
  db_->set_deadline(std::chrono::steady_clock::time_point::max());
  EXPECT_EQ(scalar("SELECT 1").as_integer(), 1);
}

INSTANTIATE_ON_BOTH_DRIVERS(StatementStop);

}  // namespace
