// The demonstration database: what it holds, that it is the same for the same size and day, and
// that a liquidation of it gives the totals of the set-based computation and the planned errors.
#include <gmock/gmock.h>

#include "liquidation/liquidation_fixture.h"
#include "liquidation/set_based_totals.h"
#include "platform/dac/open.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server/demo/demo_data.h"
#include "server/password.h"

namespace liquidation_test {
namespace {

using ::testing::ElementsAre;

// The fixture has two ways to the same figures: run_demo executes the real liquidation, and
// set_based computes the totals in one query. Both are tied to the demo company and to March 2024.
class DemoDataTest : public LiquidationTest {
 protected:
  // The base must not prepare the tables, because CreateDemo builds them itself and fails on a
  // database that already has them.
  bool with_schema() const override { return false; }

  static rtl::TDateTime today() { return Day(2024, 3, 15); }

  // A run of the demo company like the form starts it for the month of today().
  server::RunInput demo_month(rtl::Integer period_position = -1) {
    auto run = input(Day(2024, 3, 1), Day(2024, 3, 31), period_position);
    run.user = u"demo";
    run.goal_number = server::kDemoGoal;
    run.process_date = Day(2024, 3, 1);
    return run;
  }
  // The session must name the demo user and list the demo company, matching the run that
  // demo_month describes.
  server::SessionInfo demo_who() const {
    auto who = LiquidationTest::who();
    who.user = u"demo";
    who.companies = {server::kDemoCompany};
    return who;
  }
  RunAnswer run_demo(const server::RunInput& input) {
    const auto connection = open();
    const auto database = where();
    RecordingSink sink;
    // The sink keeps a pointer to this local, so the variable has to live until RunLiquidation
    // returns.
    sink.database = &database;
    RunAnswer answer;
    answer.status = server::RunLiquidation(*connection, input, record(input), answer.output, answer.error,
                                           demo_who(), sink);
    return answer;
  }
  // Builds lines in the same form as rows() gives for the results query, five columns joined by
  // bars, so that the two lists can be compared directly.
  std::vector<std::string> set_based(bool with_evaluation) {
    auto query = db_->prepare(SetBasedTotals(with_evaluation) + " ORDER BY 1");
    query->bind("COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(server::kDemoCompany));
    query->bind("FEC_INIC", dac::DataType::Date, dac::Value::date(Day(2024, 3, 1)));
    query->bind("FEC_FINA", dac::DataType::Date, dac::Value::date(Day(2024, 3, 31)));
    // The year, goal and period parameters belong to the variant of the query with evaluation, so
    // they are bound only for it.
    if (with_evaluation) {
      query->bind("ANO_OMET", dac::DataType::Integer, dac::Value::integer(2024));
      query->bind("RMT_OMET", dac::DataType::Integer, dac::Value::integer(server::kDemoGoal));
      query->bind("PER_IODO", dac::DataType::Integer, dac::Value::integer(1));
    }
    std::vector<std::string> out;
    while (query->step() == dac::StepResult::Row) {
      std::string line;
      for (int c = 0; c < 5; ++c) {
        const auto v = query->value(c);
        char buffer[32];
        if (v.is_null())
          line += "null";
        else {
          // Integers and reals go through the same format, which prints a whole number without
          // decimals: 4500 and 4500.0 both give 4500. The column type therefore doesn't affect the
          // comparison.
          std::snprintf(
              buffer, sizeof buffer, "%.10g",
              v.kind() == dac::Value::Kind::Integer ? static_cast<double>(v.as_integer()) : v.as_real());
          line += buffer;
        }
        line += c < 4 ? "|" : "";
      }
      out.push_back(line);
    }
    return out;
  }
};

TEST_P(DemoDataTest, HoldsTheCompanyItsUserTheMastersAndTheEmployeesWithTheirAwardsAndScores) {
  server::CreateDemo(*db_, 10, "clave-demo", today());

  EXPECT_EQ(scalar("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR FROM GN_EMPRE"),
            "1|Empresa Demostración S.A.|900.123.456-7|57");
  EXPECT_EQ(scalar("SELECT COD_USUA, TIP_USUA, ACT_ESTA FROM GN_USUAR"), "demo|ADM|A");
  EXPECT_EQ(scalar("SELECT COD_USUA, COD_EMPR FROM GN_USEMP"), "demo|1");
  // The stored text can't be compared with a fixed value, since an Argon2 hash contains a salt.
  // The test checks its prefix and then verifies the password against it.
  const auto hash = scalar("SELECT PAS_HASH FROM GN_USUAR");
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  EXPECT_TRUE(server::VerifyPassword("clave-demo", hash));
  EXPECT_EQ(scalar("SELECT RTRIM(COD_PROG) FROM GN_PROGR"), "ZInsCalc");
  // Six badges exist and one of them is worth 0 points, so an employee can hold awards and still
  // have nothing to liquidate.
  EXPECT_EQ(scalar("SELECT COUNT(*), SUM(CASE WHEN PUN_INSI = 0 THEN 1 ELSE 0 END) FROM BP_INSIG"), "6|1");
  EXPECT_EQ(scalar("SELECT COUNT(*), MIN(COD_EMPL), MAX(COD_EMPL) FROM BI_EMPLE"), "10|1001|1010");
  EXPECT_THAT(rows("SELECT COD_EMPL FROM BI_EMPLE WHERE ACT_ESTA <> 'A'"), ElementsAre("1003"));
  // Three awards each, one in each of the last three months.
  EXPECT_EQ(scalar("SELECT COUNT(*), MIN(FEC_ASIG), MAX(FEC_ASIG) FROM BP_ASINS"),
            "30|2024-01-03|2024-03-28");
  // Counts the employees with exactly one award since March 1. No upper limit is needed, because
  // the latest award is from March 28.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT COD_EMPL FROM BP_ASINS WHERE FEC_ASIG >= '2024-03-01' "
                   "GROUP BY COD_EMPL HAVING COUNT(*) = 1) X"),
            "10");
  // Employee 1004 holds badge 6 and no other; the liquidation test below expects an error for this
  // employee.
  EXPECT_THAT(rows("SELECT DISTINCT COD_INSI FROM BP_ASINS WHERE COD_EMPL = 1004"), ElementsAre("6"));
  // Two semesters of the current year's goal for everyone but the second employee.
  EXPECT_THAT(rows("SELECT PER_IODO, TRI_MEST, COUNT(*) FROM ED_EVALU WHERE ANO_OMET = 2024 AND RMT_OMET = 1 "
                   "GROUP BY PER_IODO, TRI_MEST ORDER BY 1"),
              ElementsAre("1|I|9", "2|II|9"));
  // Employee 1002 has no score at all, which explains the 9 of 10 per semester above and the extra
  // error of a run with evaluation.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ED_EVALU WHERE COD_EMPL = 1002"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM ED_EVALU WHERE PUN_EVAL < 60 OR PUN_EVAL > 100"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_OBARI"), "1");
  EXPECT_EQ(scalar("SELECT RMT_OMET, ANO_META FROM ED_FOMEI"), "1|2024");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GN_DIVIP WHERE COD_PAIS = 57"), "8");
}

TEST_P(DemoDataTest, TheProcessFormsGoalQueryFindsTheYearsGoal) {
  server::CreateDemo(*db_, 3, "clave-demo", today());
  // The statements of QryBpObari and QryEdDfome, with the first objective's codes as the form binds them.
  const auto objective =
      rows("SELECT COD_PERS, COD_OBES, COD_AREA, COD_OBAR FROM BP_OBARI WHERE COD_EMPR = 1");
  // The four codes checked here are the ones bound by hand in the goal query below, so a change in
  // the demo objective shows up here first.
  ASSERT_THAT(objective, ElementsAre("PLAN|OE01|RRHH|OA01"));
  auto goal = db_->prepare(
      "SELECT DISTINCT A.RMT_OMET FROM ED_FOMEI A, ED_DFOME B, BP_OBARI C WHERE A.COD_EMPR = B.COD_EMPR AND "
      "A.RMT_META = B.RMT_META AND B.COD_EMPR = C.COD_EMPR AND B.COD_PERS = C.COD_PERS AND B.COD_OBAR = "
      "C.COD_OBAR "
      "AND B.COD_OBES = C.COD_OBES AND B.COD_AREA = C.COD_AREA AND B.COD_EMPR = :P_COD_EMPR AND B.COD_PERS = "
      ":P_COD_PERS AND B.COD_OBES = :P_COD_OBES AND B.COD_AREA = :P_COD_AREA AND B.COD_OBAR = :P_COD_OBAR "
      "AND "
      "A.ANO_META = :P_ANO_META");
  goal->bind("P_COD_EMPR", dac::DataType::SmallInt, dac::Value::integer(1));
  goal->bind("P_COD_PERS", dac::DataType::String, dac::Value::text("PLAN"));
  goal->bind("P_COD_OBES", dac::DataType::String, dac::Value::text("OE01"));
  goal->bind("P_COD_AREA", dac::DataType::String, dac::Value::text("RRHH"));
  goal->bind("P_COD_OBAR", dac::DataType::String, dac::Value::text("OA01"));
  goal->bind("P_ANO_META", dac::DataType::Integer, dac::Value::integer(2024));
  ASSERT_EQ(goal->step(), dac::StepResult::Row);
  EXPECT_EQ(goal->value(0).as_integer(), server::kDemoGoal);
}

// The second database gets another password, so the compared tables must depend only on the size
// and the day. Each query is ordered by key, because row order is otherwise undefined.
TEST_P(DemoDataTest, IsTheSameForTheSameSizeAndDay) {
  server::CreateDemo(*db_, 25, "clave-demo", today());
  const auto awards = rows("SELECT * FROM BP_ASINS ORDER BY RMT_ASIG");
  const auto people = rows("SELECT * FROM BI_EMPLE ORDER BY COD_EMPL");
  const auto scores = rows("SELECT * FROM ED_EVALU ORDER BY COD_EMPL, PER_IODO");

  // Only the holder for the database under test is created. It is declared outside the if so that
  // it outlives the connection opened on it.
  std::optional<test_support::PgDatabase> other_pg;
  std::optional<test_support::SqliteTempFile> other_sqlite;
  if (is_pg())
    other_pg.emplace();
  else
    other_sqlite.emplace();
  const auto other = dac::Open(GetParam(), is_pg() ? other_pg->params() : other_sqlite->params());
  server::CreateDemo(*other, 25, "otra-clave", today());

  EXPECT_EQ(rows(*other, "SELECT * FROM BP_ASINS ORDER BY RMT_ASIG"), awards);
  EXPECT_EQ(rows(*other, "SELECT * FROM BI_EMPLE ORDER BY COD_EMPL"), people);
  EXPECT_EQ(rows(*other, "SELECT * FROM ED_EVALU ORDER BY COD_EMPL, PER_IODO"), scores);
}

TEST_P(DemoDataTest, IsAllOrNothingAndRefusesAnEmptyPassword) {
  // The next call succeeds on the same database, which shows that the refused one left nothing
  // behind.
  EXPECT_THROW(server::CreateDemo(*db_, 5, "", today()), rtl::Exception);
  server::CreateDemo(*db_, 5, "clave-demo", today());
  // Repeating the creation fails with a database error, and the counts below show that the first
  // data stayed as it was: 5 employees and 1 user.
  EXPECT_THROW(server::CreateDemo(*db_, 5, "clave-demo", today()), rtl::EDatabaseError);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BI_EMPLE"), "5");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GN_USUAR"), "1");
}

TEST_P(DemoDataTest, ALiquidationOfTheMonthMatchesTheSetBasedTotalsAndLogsThePlannedErrors) {
  // More employees than one batch of rows, so batches and their seams are covered.
  server::CreateDemo(*db_, 150, "clave-demo", today());
  const char* results = "SELECT COD_EMPL, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU FROM BP_LIQIN ORDER BY 1";
  // Codes of equal length: the text orders the entries by employee.
  const char* log = "SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = 1 AND RMT_LOGP = 77 ORDER BY TXT_ERRO";

  const auto plain = run_demo(demo_month());
  // The last counter is the number of errors. 1003 is inactive and 1004 has no valued award, so
  // 150 - 2 = 148 rows are written.
  EXPECT_THAT(plain.counters(), ElementsAre(150, 150, 2));
  EXPECT_EQ(rows(results), set_based(false));
  EXPECT_EQ(rows(results).size(), 148u);
  EXPECT_THAT(rows(log), ElementsAre(::testing::StartsWith("<b>1003:</b>  El empleado "),
                                     ::testing::StartsWith("<b>1004:</b>  El empleado ")));

  // Clears the rows of the first run, among them the one for 1002, which a run with evaluation
  // doesn't write.
  exec("DELETE FROM BP_LIQIN");
  const auto scored = run_demo(demo_month(0));
  // The third error is 1002, who has points but no score.
  EXPECT_THAT(scored.counters(), ElementsAre(150, 150, 3));
  EXPECT_EQ(rows(results), set_based(true));
  const auto entries = rows(log);
  // Three entries and not five: the two from the first run are no longer in the log, although both
  // runs use log number 77.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_THAT(entries[0], ::testing::HasSubstr("<b>1002:</b>  El empleado "));
  EXPECT_THAT(entries[0],
              ::testing::HasSubstr("no tiene evaluación de desempeño del año 2024, meta 1, periodo 1."));
}

TEST_P(DemoDataTest, ARowThatFailsAmongManyBatchesLosesOnlyItself) {
  server::CreateDemo(*db_, 150, "clave-demo", today());
  // The database itself must reject the row of 1100, so that the whole statement carrying its
  // batch fails and the run has to recover the other rows. PostgreSQL does it with a check; in
  // SQLite a trigger raises ABORT, which undoes the statement but leaves the transaction open.
  if (is_pg())
    exec("ALTER TABLE BP_LIQIN ADD CONSTRAINT BP_LIQIN_PRUEBA CHECK (COD_EMPL <> 1100)");
  else
    exec(
        "CREATE TRIGGER BP_LIQIN_PRUEBA BEFORE INSERT ON BP_LIQIN WHEN NEW.COD_EMPL = 1100 "
        "BEGIN SELECT RAISE(ABORT, 'fila rechazada por la prueba'); END");

  const auto answer = run_demo(demo_month());

  // The planned errors of 1003 and 1004 plus the rejected row make 3, so 147 rows remain.
  EXPECT_THAT(answer.counters(), ElementsAre(150, 150, 3));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_LIQIN"), "147");
  // 1099 and 1101 are the direct neighbours of the rejected row, and 1001 and 1150 the ends of the
  // range; losing a whole batch would show here.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_LIQIN WHERE COD_EMPL IN (1001, 1099, 1101, 1150)"), "4");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GN_DLOGE WHERE TXT_ERRO LIKE '<b>1100:</b>  No se pudo grabar%'"),
            "1");
}

INSTANTIATE_ON_BOTH_DATABASES(DemoDataTest);

}  // namespace
}  // namespace liquidation_test
