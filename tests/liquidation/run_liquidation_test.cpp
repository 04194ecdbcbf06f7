// Procesar on the hand-computed fixture: the result rows, the error log, the registry and the
// counters, with and without the evaluation option, on both databases.
#include <gmock/gmock.h>

#include "liquidation/liquidation_fixture.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace liquidation_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Ordering by start date after the employee keeps the rows in a fixed order when one employee has
// results for several ranges.
constexpr const char* kResults =
    "SELECT COD_EMPL, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU, FEC_INIC, FEC_FINA, RMT_IPRO, COD_USUA FROM "
    "BP_LIQIN "
    "WHERE COD_EMPR = 1 ORDER BY COD_EMPL, FEC_INIC";
// Session 77 is the one input() sets, and RMT_ERRO puts the entries in sequence.
constexpr const char* kLog =
    "SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = 1 AND RMT_LOGP = 77 ORDER BY RMT_ERRO";

class RunLiquidationTest : public LiquidationTest {
 protected:
  // The base class must build the schema before the fixture rows can go in.
  void SetUp() override {
    LiquidationTest::SetUp();
    load_fixture();
  }
  server::RunInput march() const { return input(Day(2024, 3, 1), Day(2024, 3, 31)); }
  // Covers all the awards of the fixture, including those of 29 February and 1 April that march()
  // leaves out.
  server::RunInput first_semester(rtl::Integer position) const {
    return input(Day(2024, 1, 1), Day(2024, 6, 30), position);
  }
};

TEST_P(RunLiquidationTest, MonthWithoutEvaluationCountsAwardsOfTheRangeAndLogsSkippedEmployees) {
  const auto answer = run(march());

  EXPECT_EQ(answer.status, 1);
  // A skipped employee counts as processed and also as an error: all five are gone through, and
  // 103 and 104 make the two errors.
  EXPECT_THAT(answer.counters(), ElementsAre(5, 5, 2)) << rtl::ToUtf8(answer.error);
  // For 101 the awards of 5, 20 and 31 March give 30 + 20 + 10 = 60. For 102 the zero-point award
  // still counts in NUM_INSI, hence 2 awards and 20 points. PUN_EVAL is null because the
  // evaluation is off, and PUN_LIQU then equals the total.
  EXPECT_THAT(rows(kResults), ElementsAre("101|3|60|null|60|2024-03-01|2024-03-31|77|tester",
                                          "102|2|20|null|20|2024-03-01|2024-03-31|77|tester",
                                          "105|2|20|null|20|2024-03-01|2024-03-31|77|tester"));
  EXPECT_THAT(
      rows(kLog),
      ElementsAre("<b>103:</b>  El empleado Marta Ruiz no está activo; no se liquida.",
                  "<b>104:</b>  El empleado Pedro Díaz no tiene insignias con puntos asignadas entre el "
                  "01/03/2024 y el 31/03/2024."));
}

// Over the half year 101 has five awards worth 30 + 20 + 10 + 30 + 30 = 120 points. Position 0
// picks period 1, with 87.5 % of 120 = 105; position 1 picks period 2, with 70 % of 120 = 84.
// Employee 105 has points but no score, so it gets a log entry and no result row.
TEST_P(RunLiquidationTest, EvaluationMultipliesByTheScoreOfThePeriodAtThePosition) {
  struct Case {
    rtl::Integer position;
    std::vector<std::string> results;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {0,
       {"101|5|120|87.5|105", "102|2|20|33.33|6.67"},  // 20 x 33.33 % = 6.666 rounds up
       {"<b>103:</b>  El empleado Marta Ruiz no está activo; no se liquida.",
        "<b>104:</b>  El empleado Pedro Díaz no tiene insignias con puntos asignadas entre el 01/01/2024 y "
        "el "
        "30/06/2024.",
        "<b>105:</b>  El empleado Sofía Lara no tiene evaluación de desempeño del año 2024, meta 5, periodo "
        "1."}},
      {1,
       {"101|5|120|70|84", "102|2|20|95|19"},
       {"<b>103:</b>  El empleado Marta Ruiz no está activo; no se liquida.",
        "<b>104:</b>  El empleado Pedro Díaz no tiene insignias con puntos asignadas entre el 01/01/2024 y "
        "el "
        "30/06/2024.",
        "<b>105:</b>  El empleado Sofía Lara no tiene evaluación de desempeño del año 2024, meta 5, periodo "
        "2."}},
  };
  // Both cases run in the same database. The results query has no range filter, so the second pass
  // also needs the first one's rows to have been replaced.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    const auto answer = run(first_semester(c.position));
    EXPECT_EQ(answer.status, 1);
    EXPECT_THAT(answer.counters(), ElementsAre(5, 5, 3));
    EXPECT_EQ(rows("SELECT COD_EMPL, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU FROM BP_LIQIN ORDER BY COD_EMPL"),
              c.results);
    // Compared in any order, since the employee statement has no ORDER BY.
    EXPECT_THAT(rows(kLog), UnorderedElementsAreArray(c.log));
  }
}

// The two updates remove both causes of a log entry: 103 becomes active, and insignia 4 gets 5
// points. That lifts 104 from 0 to 5 and 102 from 20 to 25.
TEST_P(RunLiquidationTest, RunWithoutErrorsAnswersZero) {
  exec("UPDATE BI_EMPLE SET ACT_ESTA = 'A' WHERE COD_EMPR = 1");
  exec("UPDATE BP_INSIG SET PUN_INSI = 5 WHERE COD_EMPR = 1 AND COD_INSI = 4");

  const auto answer = run(march());

  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.error, u"");
  EXPECT_THAT(answer.counters(), ElementsAre(5, 5, 0));
  EXPECT_THAT(rows("SELECT COD_EMPL, PUN_LIQU FROM BP_LIQIN ORDER BY COD_EMPL"),
              ElementsAre("101|60", "102|25", "103|30", "104|5", "105|20"));
  EXPECT_THAT(rows(kLog), IsEmpty());
  // The log header is written even when there is nothing to log, with an error count of 0.
  EXPECT_EQ(scalar("SELECT NUM_ERRO FROM GN_LOGPR WHERE COD_EMPR = 1 AND RMT_LOGP = 77"), "0");
}

TEST_P(RunLiquidationTest, RerunReplacesTheRowsOfTheSameRangeAndKeepsOtherRanges) {
  ASSERT_EQ(run(march()).status, 1);
  ASSERT_EQ(run(first_semester(0)).status, 1);
  // Raising insignia 1 from 30 to 40 makes recomputed rows recognizable: 101 goes from 60 to 70 in
  // March, while its half-year row must stay at 120.
  exec("UPDATE BP_INSIG SET PUN_INSI = 40 WHERE COD_EMPR = 1 AND COD_INSI = 1");

  const auto again = run(march());

  EXPECT_THAT(again.counters(), ElementsAre(5, 5, 2));
  EXPECT_THAT(rows("SELECT COD_EMPL, FEC_INIC, PUN_TOTA, PUN_LIQU FROM BP_LIQIN ORDER BY FEC_INIC, COD_EMPL"),
              ElementsAre("101|2024-01-01|120|105", "102|2024-01-01|20|6.67",  //
                          "101|2024-03-01|70|70", "102|2024-03-01|20|20", "105|2024-03-01|20|20"));
  // The log holds the latest run's entries only.
  EXPECT_EQ(rows(kLog).size(), 2u);
}

TEST_P(RunLiquidationTest, OtherCompaniesAreNeitherReadNorWritten) {
  run(march());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_LIQIN WHERE COD_EMPR <> 1"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GN_DLOGE WHERE COD_EMPR <> 1"), "0");
}

TEST_P(RunLiquidationTest, AnEmployeeWhoseRowFailsIsLoggedWithoutUndoingTheOthers) {
  if (is_pg())
    exec("ALTER TABLE BP_LIQIN ADD CONSTRAINT BP_LIQIN_PRUEBA CHECK (COD_EMPL <> 105)");
  else
    exec(
        "CREATE TRIGGER BP_LIQIN_PRUEBA BEFORE INSERT ON BP_LIQIN WHEN NEW.COD_EMPL = 105 "
        "BEGIN SELECT RAISE(ABORT, 'fila rechazada por la prueba'); END");

  // Rows may be written in another order than the statement's: the failure still names its own
  // employee.
  for (const char16_t* order : {u"", u" ORDER BY 1 DESC"}) {
    SCOPED_TRACE(rtl::ToUtf8(order));
    auto statement = march();
    statement.employee_statement += order;
    const auto answer = run(statement);

    EXPECT_EQ(answer.status, 1);
    EXPECT_THAT(answer.counters(), ElementsAre(5, 5, 3));
    EXPECT_THAT(rows("SELECT COD_EMPL, PUN_LIQU FROM BP_LIQIN ORDER BY COD_EMPL"),
                ElementsAre("101|60", "102|20"));
    const auto failed = rows("SELECT TXT_ERRO FROM GN_DLOGE WHERE TXT_ERRO LIKE '<b>105:</b>%'");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_THAT(failed[0],
                HasSubstr("<b>105:</b>  No se pudo grabar la liquidación del empleado Sofía Lara: "));
    EXPECT_THAT(failed[0], HasSubstr(is_pg() ? "bp_liqin_prueba" : "fila rechazada por la prueba"));
    EXPECT_EQ(rows(kLog).size(), 3u);
  }
}

TEST_P(RunLiquidationTest, RegistryAndLogHeaderDescribeTheEndedRun) {
  // What an earlier run of the same session left, in another letter case, and another session's row.
  exec(
      "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, NRO_REGI, COD_USUA, COD_PROG, NUM_RGPR) "
      "VALUES (77, 1, 9, 'TESTER', 'zinscalc', 9), (78, 1, 4, 'tester', 'ZInsCalc', 4)");

  // The run has to recognize the row of session 77 as its own despite the different letter case,
  // and leave the row of session 78 untouched.
  run(march());

  EXPECT_THAT(rows("SELECT RMT_IPRO, COD_EMPL, NOM_EMPL, NRO_REGI, NUM_RGPR, COD_USUA, COD_PROG, DES_RGPR "
                   "FROM GN_RGPRO WHERE COD_EMPR = 1 ORDER BY RMT_IPRO"),
              ElementsAre(::testing::StartsWith("77|"), "78|null|null|4|4|tester|ZInsCalc|null"));
  // scalar() also fails on a second row, so the old entry with its count of 9 must have been
  // replaced.
  const auto registry =
      scalar("SELECT NRO_REGI, NUM_RGPR, COD_USUA, COD_PROG, DES_RGPR FROM GN_RGPRO WHERE RMT_IPRO = 77");
  EXPECT_EQ(registry, "5|5|tester|ZInsCalc|Liquidación terminada con errores");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GN_RGPRO WHERE RMT_IPRO = 77 AND FEC_RGPR IS NOT NULL"), "1");
  // RTRIM keeps trailing blanks in the two code columns out of the comparison.
  EXPECT_EQ(scalar("SELECT RTRIM(COD_USUA), RTRIM(COD_PROG), NUM_ERRO FROM GN_LOGPR WHERE RMT_LOGP = 77"),
            "tester|ZInsCalc|2");
  // A null FEC_FINA makes the comparison unknown and the row is not counted, so this also proves
  // the end time was written.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GN_LOGPR WHERE RMT_LOGP = 77 AND FEC_INIC IS NOT NULL AND "
                   "FEC_FINA >= FEC_INIC"),
            "1");
}

TEST_P(RunLiquidationTest, ProgressReachesEveryEmployeeInOrder) {
  RecordingSink sink;
  std::vector<rtl::Integer> ordinals;
  // The callback runs inside the sink's Registry, once per reported step; ordinals start at 1.
  sink.on_step = [&](const server::ProgressStep& step) {
    ordinals.push_back(step.ordinal);
    EXPECT_EQ(step.total, 5);
  };
  run(march(), sink);
  EXPECT_THAT(ordinals, ElementsAre(1, 2, 3, 4, 5));
}

// With stop_after_ at 2 the questions before the first and second employee are answered "go on"
// and the third stops the run. What was already liquidated is kept.
TEST_P(RunLiquidationTest, AStopRequestEndsTheRunBeforeTheNextEmployee) {
  RecordingSink sink;
  sink.stop_after_ = 2;  // the server starts shutting down while the third employee is due
  auto march_by_code = march();
  // Sorting by the first column, COD_EMPL, fixes which two employees come before the stop.
  march_by_code.employee_statement += u" ORDER BY 1";

  const auto answer = run(march_by_code, sink);

  EXPECT_EQ(answer.status, 1);
  // The single error is the stop's own entry; 103 and 104, which would have added theirs, are not
  // reached.
  EXPECT_THAT(answer.counters(), ElementsAre(5, 2, 1));
  EXPECT_THAT(rows("SELECT COD_EMPL FROM BP_LIQIN ORDER BY COD_EMPL"), ElementsAre("101", "102"));
  EXPECT_THAT(rows(kLog),
              ElementsAre("<b>0:</b>  Proceso detenido: el servidor se está cerrando. Se procesaron 2 "
                          "de 5 registros."));
  EXPECT_EQ(scalar("SELECT NRO_REGI FROM GN_RGPRO WHERE RMT_IPRO = 77"), "2");
}

TEST_P(RunLiquidationTest, RunLevelProblemsAreLoggedAndNothingIsLiquidated) {
  // The fixture has two periods, at positions 0 and 1, so position 2 finds none.
  auto no_such_period = first_semester(2);
  auto refused = march();
  refused.employee_statement = u"DELETE FROM BI_EMPLE";
  auto other_table = march();
  // A SELECT that does deliver a COD_EMPL column, but from another table, so having the right
  // column name is not enough to be accepted.
  other_table.employee_statement = u"SELECT COD_USUA AS COD_EMPL FROM GN_USUAR";
  struct Case {
    const char* name;
    server::RunInput input;
    // A missing period is noticed after the employees were listed, giving 5; a refused statement
    // lists nobody, giving 0.
    rtl::Integer listed;  // employees the statement gave before the run stopped
    const char* entry;
  };
  const Case cases[] = {
      {"period", no_such_period, 5,
       "<b>0:</b>  No existe el periodo de evaluación de la posición 2 para el año 2024 y la meta 5."},
      {"statement", refused, 0, "<b>0:</b>  Sentencia rechazada"},
      {"table", other_table, 0, "<b>0:</b>  Sentencia rechazada"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = run(c.input);
    EXPECT_EQ(answer.status, 1);
    EXPECT_THAT(answer.counters(), ElementsAre(c.listed, 0, 1));
    const auto log = rows(kLog);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], ::testing::StartsWith(c.entry));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_LIQIN"), "0");
    // Five employees of company 1 and one of company 2: the DELETE was not carried out.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BI_EMPLE"), "6");
  }
}

// With no program there is no error log to write to, so the message comes back in answer.error,
// and neither results nor a registry row are written.
TEST_P(RunLiquidationTest, AProgramMissingFromTheMasterRefusesTheRunWithTheLibrarysMessage) {
  exec("DELETE FROM GN_PROGR");

  const auto answer = run(march());

  EXPECT_EQ(answer.status, 1);
  EXPECT_EQ(answer.error,
            u"Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro de "
            u"programas.");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_LIQIN"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM GN_RGPRO"), "0");
}

// A caller that cannot say where the run's database is.
class SilentSink : public server::ProgressSink {
 public:
  // Leaves Database() as the base class defines it, and since it is no RecordingSink, run() does
  // not fill in the database either.
  void Registry(const server::ProgressStep&) noexcept override {}
  bool StopRequested() const noexcept override { return false; }
};

TEST_P(RunLiquidationTest, WithoutTheDatabasesSettingsSqliteUsesTheOpenFileAndPostgresqlRefusesTheRun) {
  SilentSink sink;
  if (!is_pg()) {
    EXPECT_THAT(run(march(), sink).counters(), ElementsAre(5, 5, 2));
    return;
  }
  // Here the refusal is an exception and not a status, so there is no answer to inspect; the
  // tables show that neither a claim row nor a result was left.
  EXPECT_THROW(run(march(), sink), rtl::EDatabaseError);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_EJLIQ"), "0");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM BP_LIQIN"), "0");
}

INSTANTIATE_ON_BOTH_DATABASES(RunLiquidationTest);

}  // namespace
}  // namespace liquidation_test
