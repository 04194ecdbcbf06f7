// The pieces of a run on their own, on both databases: the claim of a company and session, the
// facts read before writing, and the result rows each written all or nothing.
#include <gmock/gmock.h>

#include <vector>

#include "liquidation/liquidation_fixture.h"
#include "server/liquidation/result_writer.h"
#include "server/liquidation/run_claim.h"
#include "server/liquidation/run_facts.h"

namespace liquidation_test {
namespace {

using server::liquidation::LiquidationRow;
using server::liquidation::ResultWriter;
using server::liquidation::RunClaim;
using server::liquidation::RunFacts;
using ::testing::ElementsAre;

class RunPartsTest : public LiquidationTest {
 protected:
  void SetUp() override {
    LiquidationTest::SetUp();
    load_fixture();
  }
  server::RunInput march() const { return input(Day(2024, 3, 1), Day(2024, 3, 31)); }
};

TEST_P(RunPartsTest, AClaimKeepsOutASecondRunOfTheCompanyAndSessionUntilItEnds) {
  // Two connections are needed because PostgreSQL lets one session take an advisory lock it
  // already holds; a second claim on the same connection would prove nothing.
  const auto first_db = open(), second_db = open();
  auto other_session = march();
  other_session.session_id = 78;

  auto claim = RunClaim::TryClaim(*first_db, march());
  ASSERT_TRUE(claim);
  claim->Start(40);
  claim->Report(40, 12, 1);
  EXPECT_FALSE(RunClaim::TryClaim(*second_db, march()));
  // The claim is a temporary that is gone at the end of this statement; it shows that session 78
  // is not held up by session 77.
  EXPECT_TRUE(RunClaim::TryClaim(*second_db, other_session));
  const auto running = server::ReadProgress(*db_, 1, 77);
  EXPECT_EQ(running.state, server::RunState::Running);
  EXPECT_EQ(running.total, 40);
  EXPECT_EQ(running.processed, 12);

  claim->End(40, 40, 1);
  EXPECT_EQ(server::ReadProgress(*db_, 1, 77).state, server::RunState::Ended);
  if (is_pg()) {
    // End() only marks the row as ended. On PostgreSQL the lock outlives that, and Release() is
    // what lets the next run in.
    EXPECT_FALSE(RunClaim::TryClaim(*second_db, march())) << "held until released";
  }
  claim->Release();
  // Release() leaves the row in place, so the final counters can still be read afterwards.
  EXPECT_EQ(scalar("SELECT EST_EJEC, NUM_TOTA, NUM_PROC, NUM_ERRO FROM BP_EJLIQ WHERE RMT_IPRO = 77"),
            "T|40|40|1");
  auto again = RunClaim::TryClaim(*second_db, march());
  ASSERT_TRUE(again);
  // Starting again resets the existing row: the state goes from T back to P and the counters from
  // 40 to 0.
  again->Start(0);
  EXPECT_EQ(scalar("SELECT EST_EJEC, NUM_TOTA, NUM_PROC, COD_USUA FROM BP_EJLIQ WHERE RMT_IPRO = 77"),
            "P|0|0|tester");
}

TEST_P(RunPartsTest, AClaimLeftWithoutEndIsEndedAndReleasedWithItsLastCounters) {
  const auto first_db = open(), second_db = open();
  {
    // The inner block exists for its end, where the claim is destroyed without End() or Release()
    // having been called, as when an exception unwinds a run.
    auto claim = RunClaim::TryClaim(*first_db, march());
    ASSERT_TRUE(claim);
    first_db->begin();
    claim->Start(5);
    claim->Report(5, 3, 0);
    first_db->commit();
    first_db->begin();  // work in progress when an error cuts the run short
    claim->Report(5, 4, 0);
  }
  // Leaving the block rolled back the open transaction, and with it the report of 4. The row keeps
  // the committed 3 and is still marked T, so that mark was written outside the lost transaction.
  EXPECT_FALSE(first_db->in_transaction());
  EXPECT_EQ(scalar("SELECT EST_EJEC, NUM_PROC FROM BP_EJLIQ WHERE RMT_IPRO = 77"), "T|3");
  EXPECT_TRUE(RunClaim::TryClaim(*second_db, march()));
}

TEST_P(RunPartsTest, FactsCountTheAwardsOfTheRangeWithTheirStateAndTheScoresOfThePeriod) {
  server::liquidation::RunRange range{Day(2024, 1, 1), Day(2024, 6, 30),
                                      server::liquidation::EvaluationPeriod{2024, 5, 1}};
  RunFacts facts(*db_, *db_, 1, range);
  struct Case {
    double employee;
    bool exists, active;
    std::int64_t awards, valued, points;
    std::optional<double> score;
  };
  const Case cases[] = {
      {101, true, true, 5, 5, 120, 87.5},        {102, true, true, 2, 1, 20, 33.33},
      {103, true, false, 1, 1, 30, 100},         {104, true, true, 1, 0, 0, 80},
      {105, true, true, 2, 2, 20, std::nullopt}, {999, false, false, 0, 0, 0, std::nullopt},
  };
  // A run asks by code, but any order must do, asking for an employee twice included.
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {0, 2, 4, 1, 3, 5}, {3, 3, 0, 5, 1, 1, 4, 2}, {5, 0, 5, 0}};
  for (const auto& order : orders) {
    RunFacts asked(*db_, *db_, 1, range);
    for (const int i : order) {
      const auto& c = cases[i];
      SCOPED_TRACE(c.employee);
      const auto f = asked.Of(c.employee);
      EXPECT_EQ(f.exists, c.exists);
      EXPECT_EQ(f.active, c.active);
      EXPECT_EQ(f.awards, c.awards);
      EXPECT_EQ(f.valued_awards, c.valued);
      EXPECT_EQ(f.points, c.points);
      EXPECT_EQ(f.score, c.score);
    }
  }
  // An employee of the company without awards in the range is still known, with its state.
  exec("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, ACT_ESTA) VALUES (1, 106, 'Sin', 'I')");
  const auto without_awards = facts.Of(106);
  EXPECT_TRUE(without_awards.exists);
  EXPECT_FALSE(without_awards.active);
  EXPECT_EQ(without_awards.awards, 0);
}

TEST_P(RunPartsTest, AFailingRowIsReportedAndTheOthersOfItsBatchAreWritten) {
  if (is_pg())
    exec("ALTER TABLE BP_LIQIN ADD CONSTRAINT BP_LIQIN_PRUEBA CHECK (COD_EMPL <> 102)");
  else
    exec(
        "CREATE TRIGGER BP_LIQIN_PRUEBA BEFORE INSERT ON BP_LIQIN WHEN NEW.COD_EMPL = 102 "
        "BEGIN SELECT RAISE(ABORT, 'fila rechazada por la prueba'); END");
  const auto run = march();
  const auto writer_db = open();
  ResultWriter writer(*writer_db, run, Day(2024, 4, 1), 0);
  const std::vector<LiquidationRow> rows_to_write{
      {101, 3, 60, std::nullopt, 6000}, {102, 2, 20, std::nullopt, 2000}, {105, 2, 20, 50.0, 1000}};

  writer_db->begin();
  const auto failures = writer.Write(rows_to_write);
  // Written afterwards in the same transaction: it is still usable.
  const auto again = writer.Write(std::vector<LiquidationRow>{{105, 2, 20, 75.0, 1500}});
  writer_db->commit();

  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].index, 1u);
  EXPECT_FALSE(failures[0].message.empty());
  EXPECT_TRUE(again.empty());
  EXPECT_THAT(
      rows("SELECT COD_EMPL, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU, FEC_LIQU FROM BP_LIQIN ORDER BY 1"),
      ElementsAre("101|3|60|null|60|2024-04-01 00:00:00", "105|2|20|75|15|2024-04-01 00:00:00"));
}

INSTANTIATE_ON_BOTH_DATABASES(RunPartsTest);

}  // namespace
}  // namespace liquidation_test
