// Two runs of one company and session never overlap, and Progreso answers from the database.
#include <gmock/gmock.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "liquidation/liquidation_fixture.h"
#include "platform/dac/iso_datetime.h"
#include "platform/rtl/datetime.h"
#include "server/liquidation/run_claim.h"

namespace liquidation_test {
namespace {

using ::testing::ElementsAre;

class RunOverlapTest : public LiquidationTest {
 protected:
  void SetUp() override {
    LiquidationTest::SetUp();
    load_fixture();
  }
  server::RunInput march() const { return input(Day(2024, 3, 1), Day(2024, 3, 31)); }
  // Reads over a new connection, so during a run it sees what the run has committed and nothing
  // still pending.
  server::ProgressState progress(rtl::SmallInt company = 1, rtl::Integer session = 77) {
    const auto connection = open();
    return server::ReadProgress(*connection, company, session);
  }
  // A claim row as a run of another server process leaves it, silent for `seconds`.
  void claim_row(const char* state, double seconds) {
    // Date values count in days, so seconds are divided by 86400: 2 seconds are about 0.000023 of
    // a day. Start and last sign of life are both set that far back.
    exec(
        "INSERT INTO BP_EJLIQ (COD_EMPR, RMT_IPRO, COD_USUA, EST_EJEC, NUM_TOTA, NUM_PROC, NUM_ERRO, "
        "FEC_INIC, "
        "FEC_VIVO) VALUES (1, 77, 'otro', '" +
        std::string(state) + "', 40, 12, 0, '" + dac::FormatIsoTimestamp(rtl::Now() - seconds / 86400.0) +
        "', '" + dac::FormatIsoTimestamp(rtl::Now() - seconds / 86400.0) + "')");
  }
};

// A sink that holds its run inside the first progress report until released.
class HoldingSink : public RecordingSink {
 public:
  // Only the first report blocks. held_ stays true afterwards, so later reports return at once and
  // the run can finish after a single Release().
  void Registry(const server::ProgressStep&) noexcept override {
    std::unique_lock lock(mutex_);
    if (held_) return;
    held_ = true;
    changed_.notify_all();
    // The wait gives up the mutex, which lets the test thread enter WaitUntilHeld() and Release().
    // Checking released_ also covers a release that came before the wait.
    changed_.wait(lock, [this] { return released_; });
  }
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool released_ = false;
};

// The first run on a thread of its own, released and joined whatever the test does.
class BackgroundRun {
 public:
  // Returns only once the run is inside its first progress report, so whatever the test does next
  // falls in the middle of a run. The given function must therefore reach a report.
  BackgroundRun(std::function<RunAnswer(server::ProgressSink&)> start)
      : thread_([this, start] { answer_ = start(sink_); }) {
    sink_.WaitUntilHeld();
  }
  ~BackgroundRun() { Finish(); }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Releasing has to come before joining, or the thread would still be waiting in the sink. A
  // second call, such as the destructor's after the test's own, finds nothing to join and returns
  // the same answer.
  const RunAnswer& Finish() {
    sink_.Release();
    if (thread_.joinable()) thread_.join();
    return answer_;
  }

 private:
  HoldingSink sink_;
  RunAnswer answer_;
  // Declared last so that sink_ and answer_, which the thread uses, are constructed before it
  // starts.
  std::thread thread_;
};

TEST_P(RunOverlapTest, ProgressIsIdleBeforeAnyRunAndEndedAfterOne) {
  const auto before = progress();
  EXPECT_EQ(before.state, server::RunState::Idle);
  EXPECT_EQ(before.total, 0);
  EXPECT_EQ(before.processed, 0);

  run(march());

  const auto after = progress();
  EXPECT_EQ(after.state, server::RunState::Ended);
  EXPECT_EQ(after.total, 5);
  EXPECT_EQ(after.processed, 5);
  // Progress is kept per company and session: a change in either one finds no run.
  EXPECT_EQ(progress(1, 78).state, server::RunState::Idle);
  EXPECT_EQ(progress(2, 77).state, server::RunState::Idle);
}

TEST_P(RunOverlapTest, ARunAfterAnEndedRunOfTheSameSessionGoesAhead) {
  ASSERT_EQ(run(march()).counters(), (std::vector<rtl::Integer>{5, 5, 2}));
  EXPECT_EQ(run(march()).counters(), (std::vector<rtl::Integer>{5, 5, 2}));
}

// The first run is held in its first report while the second tries to start. Log count and
// registry rows are taken before and after, because a refused run must not clear or rewrite what
// the active one is using.
TEST_P(RunOverlapTest, ASecondRunWhileTheFirstRunsIsRefusedAndChangesNothing) {
  if (!is_pg()) GTEST_SKIP() << "SQLite admits one writer at a time; its claim row has cases of its own";
  BackgroundRun first([this](server::ProgressSink& sink) { return run(march(), sink); });

  const auto during = progress();
  EXPECT_EQ(during.state, server::RunState::Running);
  EXPECT_EQ(during.total, 5);
  const auto log_before = scalar("SELECT COUNT(*) FROM GN_DLOGE");
  const auto registry_before = rows("SELECT * FROM GN_RGPRO");

  const auto second = run(march());

  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.error, u"Ya hay una liquidación en curso para la empresa 1 y la sesión 77");
  // All zeros, as the refusal comes before the employees are listed; the reason is in the error
  // text and not in the log.
  EXPECT_THAT(second.counters(), ElementsAre(0, 0, 0));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GN_DLOGE"), log_before);
  EXPECT_EQ(rows("SELECT * FROM GN_RGPRO"), registry_before);
  // Another company's run of the same session number is a run of its own.
  auto other_company = march();
  other_company.company = 2;
  // Company 2 has one employee with one award in March, hence 1 listed, 1 processed and no errors.
  EXPECT_THAT(run(other_company).counters(), ElementsAre(1, 1, 0));

  EXPECT_THAT(first.Finish().counters(), ElementsAre(5, 5, 2));
  EXPECT_EQ(progress().state, server::RunState::Ended);
  // Once the first run has ended, the same company and session can be claimed again.
  EXPECT_THAT(run(march()).counters(), ElementsAre(5, 5, 2));
}

// Without a lock to test, a claim counts as alive by how recently its row was refreshed: 2 seconds
// ago refuses the run, 5 seconds past the limit lets it take over.
TEST_P(RunOverlapTest, ALiveClaimRowRefusesTheRunAndAnAbandonedOneIsTakenOver) {
  if (is_pg()) GTEST_SKIP() << "on PostgreSQL the claim is the advisory lock, tested above";
  claim_row("P", 2);
  const auto refused = run(march());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.error, u"Ya hay una liquidación en curso para la empresa 1 y la sesión 77");
  // The other run's row keeps its user and counters, so the refused run did not write over it.
  EXPECT_EQ(scalar("SELECT COD_USUA, EST_EJEC, NUM_TOTA, NUM_PROC FROM BP_EJLIQ"), "otro|P|40|12");
  EXPECT_EQ(progress().state, server::RunState::Running);
  EXPECT_EQ(progress().processed, 12);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_LIQIN"), "0");

  exec("DELETE FROM BP_EJLIQ");
  claim_row("P", server::liquidation::RunClaim::kAbandonedAfterSeconds + 5);
  EXPECT_THAT(run(march()).counters(), ElementsAre(5, 5, 2));
  // Takeover reuses the row: scalar() would fail on two, and user, state and counters are now the
  // new run's.
  EXPECT_EQ(scalar("SELECT COD_USUA, EST_EJEC, NUM_TOTA, NUM_PROC FROM BP_EJLIQ"), "tester|T|5|5");
}

INSTANTIATE_ON_BOTH_DATABASES(RunOverlapTest);

}  // namespace
}  // namespace liquidation_test
