// A run after stopped runs of its range liquidates only the employees they did not, and only
// while nothing else of the company and dates ended since; in every case the results end up as
// those of one clean run. On the hand-computed fixture, both databases.
#include <gmock/gmock.h>

#include "liquidation/liquidation_fixture.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/utf.h"

namespace liquidation_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kResults =
    "SELECT COD_EMPL, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU, FEC_INIC, FEC_FINA, RMT_IPRO, COD_USUA FROM "
    "BP_LIQIN ORDER BY COD_EMPL, FEC_INIC";

// The newest run copied as a run of session `session` still under way.
std::string UnderWayCopy(int session) {
  return "INSERT INTO BP_HILIQ (COD_EMPR, RMT_IPRO, COD_USUA, FEC_PROC, FEC_INIC, FEC_FINA, PER_EVAL, "
         "HOR_INIC, HOR_VIVO, EST_EJEC, NUM_LIST) SELECT COD_EMPR, " +
         std::to_string(session) +
         ", COD_USUA, FEC_PROC, FEC_INIC, FEC_FINA, PER_EVAL, HOR_INIC, HOR_VIVO, 'P', NUM_LIST FROM "
         "BP_HILIQ WHERE RMT_EJEC = (SELECT MAX(RMT_EJEC) FROM BP_HILIQ)";
}

class StoppedRunRestTest : public LiquidationTest {
 protected:
  void SetUp() override {
    LiquidationTest::SetUp();
    load_fixture();
  }

  // March, employees by code: 101, 102 and 105 are liquidated, 103 (inactive) and 104 (no
  // points) are errors.
  server::RunInput march() const {
    auto run = input(Day(2024, 3, 1), Day(2024, 3, 31));
    run.employee_statement += u" ORDER BY 1";
    return run;
  }
  server::RunInput semester(rtl::Integer position) const {
    auto run = input(Day(2024, 1, 1), Day(2024, 6, 30), position);
    run.employee_statement += u" ORDER BY 1";
    return run;
  }
  server::RunInput march_processed_on(rtl::TDateTime day) const {
    auto run = march();
    run.process_date = day;
    return run;
  }

  // The result rows of the run's range.
  std::vector<std::string> ResultsOf(const server::RunInput& run) {
    const auto start = "|" + rtl::ToUtf8(rtl::FormatDateTime(u"yyyy-mm-dd", run.period_start)) + "|";
    std::vector<std::string> of_range;
    for (auto& row : rows(kResults))
      if (row.find(start) != std::string::npos) of_range.push_back(std::move(row));
    return of_range;
  }

  // A run that the server's shutdown stops after `employees` employees, or a whole one (-1).
  RunAnswer Run(const server::RunInput& input, int employees) {
    RecordingSink sink;
    sink.stop_after_ = employees;
    return run(input, sink);
  }
};

TEST_P(StoppedRunRestTest, ARunTakesUpOnlyTheStoppedRunsOfItsRangeWithNothingEndedSince) {
  struct Step {
    server::RunInput input;
    int stop_after = -1;      // -1: a whole run
    std::string before = "";  // a statement of the test's, before the run
  };
  struct Case {
    const char* name;
    std::vector<Step> earlier;
    Step last;
    int skipped;  // employees the last run does not list again
  };
  const auto april_2 = Day(2024, 4, 2);
  const Case cases[] = {
      {"one stop", {{march(), 2}}, {march()}, 2},
      {"two stops in a row", {{march(), 1}, {march(), 1}}, {march()}, 2},
      {"a stop with evaluation", {{semester(1), 1}}, {semester(1)}, 1},
      {"a stop, then a whole run", {{march(), 2}, {march()}}, {march()}, 0},
      {"a stop, then an abandoned run",
       {{march(), 2}, {march(), 1}},
       {march(), -1,
        "UPDATE BP_HILIQ SET EST_EJEC = 'A' WHERE RMT_EJEC = (SELECT MAX(RMT_EJEC) FROM BP_HILIQ)"},
       0},
      {"another process date", {{march(), 2}}, {march_processed_on(april_2)}, 0},
      {"a stopped run of another process date",
       {{march(), 1}, {march_processed_on(april_2), 1}},
       {march()},
       0},
      {"another evaluation period", {{semester(0), 1}}, {semester(1)}, 0},
      {"without evaluation after a stop with it", {{semester(0), 1}}, {semester(-1)}, 0},
      {"a whole run of another range between", {{march(), 2}, {semester(-1)}}, {march()}, 2},
      {"a run under way in another session", {{march(), 2}}, {march(), -1, UnderWayCopy(78)}, 2},
      {"a run left under way in this session", {{march(), 2}}, {march(), -1, UnderWayCopy(77)}, 0},
      // 103 fails in the stopped run; it is tried again, and now liquidated.
      {"an employee that failed is tried again",
       {{march(), 3}},
       {march(), -1, "UPDATE BI_EMPLE SET ACT_ESTA = 'A' WHERE COD_EMPR = 1 AND COD_EMPL = 103"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM BP_LIQIN");
    exec("DELETE FROM BP_HILIQ");
    for (const auto& step : c.earlier) {
      if (!step.before.empty()) exec(step.before);
      Run(step.input, step.stop_after);
    }
    if (!c.last.before.empty()) exec(c.last.before);
    const auto stopped = scalar("SELECT MAX(RMT_EJEC) FROM BP_HILIQ WHERE EST_EJEC = 'D'");
    const auto answer = Run(c.last.input, -1);
    const auto listed = 5 - c.skipped;

    // Its answer and registry row count over the whole list, its history row only its own work.
    ASSERT_EQ(answer.counters().size(), 3u) << rtl::ToUtf8(answer.error);
    EXPECT_EQ(answer.counters()[0], 5);
    EXPECT_EQ(answer.counters()[1], 5);
    EXPECT_EQ(scalar("SELECT NRO_REGI, NUM_RGPR FROM GN_RGPRO WHERE RMT_IPRO = 77"), "5|5");
    EXPECT_EQ(scalar("SELECT NUM_LIST, NUM_PROC FROM BP_HILIQ WHERE RMT_EJEC = (SELECT MAX(RMT_EJEC) FROM "
                     "BP_HILIQ)"),
              std::to_string(listed) + "|" + std::to_string(listed));
    const auto registry = scalar("SELECT DES_RGPR FROM GN_RGPRO WHERE RMT_IPRO = 77");
    if (c.skipped > 0)
      EXPECT_THAT(registry, HasSubstr("continúa la liquidación detenida " + stopped + ": " +
                                      std::to_string(c.skipped) + " empleados ya liquidados"));
    else
      EXPECT_THAT(registry, Not(HasSubstr("continúa")));

    // What a clean run of the same range leaves.
    const auto taken_up = ResultsOf(c.last.input);
    exec("DELETE FROM BP_LIQIN");
    exec("DELETE FROM BP_HILIQ");
    Run(c.last.input, -1);
    EXPECT_EQ(taken_up, ResultsOf(c.last.input));
  }
}

INSTANTIATE_ON_BOTH_DATABASES(StoppedRunRestTest);

}  // namespace
}  // namespace liquidation_test
