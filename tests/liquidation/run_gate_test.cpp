// A run held by the test's gate waits before an employee with everything before it committed:
// its counters, its registry row and its results show where it waits, and it goes on to the
// same end as a run that never waited.
#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <thread>

#include "liquidation/liquidation_fixture.h"
#include "support/run_gate.h"
#include "support/wait_until.h"

namespace liquidation_test {
namespace {

using ::testing::ElementsAre;

class RunGateTest : public LiquidationTest {
 protected:
  void SetUp() override {
    LiquidationTest::SetUp();
    load_fixture();
  }
  server::RunInput march() const { return input(Day(2024, 3, 1), Day(2024, 3, 31)); }

  // Waits until the run of company 1 and session 77 shows its five employees (its claim alone
  // shows none) with `processed` done.
  bool WaitUntilHeldAt(rtl::Integer processed) {
    const auto connection = open();
    return test_support::WaitUntil(
        [&] {
          const auto state = server::ReadProgress(*connection, 1, 77);
          return state.state == server::RunState::Running && state.total == 5 && state.processed == processed;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(10));
  }
};

TEST_P(RunGateTest, AHeldRunShowsWhereItWaitsAndEndsAsAnUnheldOne) {
  test_support::RunGate gate;
  auto running = std::async(std::launch::async, [this] { return run(march()); });
  const test_support::OpenGateOnExit open_on_exit{gate};

  ASSERT_TRUE(WaitUntilHeldAt(0)) << "waited for the run to hold before its first employee";
  EXPECT_EQ(scalar("SELECT NUM_RGPR, NRO_REGI FROM GN_RGPRO WHERE RMT_IPRO = 77"), "5|0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_LIQIN"), "0");

  // Each employee done has its result or its log entry, the last one counted among them.
  for (const int held : {2, 4}) {
    SCOPED_TRACE(held);
    gate.Let(2);
    ASSERT_TRUE(WaitUntilHeldAt(held)) << "waited for the run to hold after " << held << " employees";
    EXPECT_EQ(scalar("SELECT NUM_RGPR, NRO_REGI FROM GN_RGPRO WHERE RMT_IPRO = 77"),
              "5|" + std::to_string(held));
    EXPECT_EQ(
        scalar(
            "SELECT (SELECT COUNT(*) FROM BP_LIQIN) + (SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = 77)"),
        std::to_string(held));
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM GN_RGPRO R WHERE EXISTS (SELECT 1 FROM BP_LIQIN L WHERE L.COD_EMPL = "
               "R.COD_EMPL) OR EXISTS (SELECT 1 FROM GN_DLOGE E WHERE E.RMT_LOGP = 77 AND E.TXT_ERRO LIKE "
               "'%' || CAST(CAST(R.COD_EMPL AS INTEGER) AS VARCHAR(10)) || ':%')"),
        "1");
  }

  gate.Open();
  const auto answer = running.get();
  EXPECT_THAT(answer.counters(), ElementsAre(5, 5, 2));
  EXPECT_THAT(rows("SELECT COD_EMPL FROM BP_LIQIN ORDER BY COD_EMPL"), ElementsAre("101", "102", "105"));
}

INSTANTIATE_ON_BOTH_DATABASES(RunGateTest);

}  // namespace
}  // namespace liquidation_test
