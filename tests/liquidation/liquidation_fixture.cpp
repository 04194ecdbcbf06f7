#include "liquidation/liquidation_fixture.h"

#include <cstdio>

#include "platform/dac/iso_datetime.h"
#include "platform/dac/open.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/utf.h"
#include "schema/schema_version.h"

namespace liquidation_test {

// The join is on company as well as employee, so 101 of company 2 does not mix with 101 of company
// 1. DISTINCT lists an employee once however many awards fall in the range: 101 has three in March
// and gives one row. State and points are not filtered, so inactive 103 and zero-point 104 do
// reach the run.
const char16_t* const kEmployeeStatement =
    u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = "
    u"B.COD_EMPR "
    u"AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND A.FEC_ASIG BETWEEN :P_FEC_INIC AND "
    u":P_FEC_FINA";

rtl::TDateTime Day(int year, int month, int day) {
  return rtl::EncodeDate(static_cast<rtl::Word>(year), static_cast<rtl::Word>(month),
                         static_cast<rtl::Word>(day));
}

// Ends up as the suffix of each test's name, where GoogleTest accepts only letters, digits and
// underscores.
std::string DatabaseName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// Walks the bounds the array itself reports, both inclusive, so no starting index is assumed. An
// output that is not an array gives an empty vector, which fails a comparison with three counters
// cleanly.
std::vector<rtl::Integer> RunAnswer::counters() const {
  std::vector<rtl::Integer> values;
  if (!output.IsArray()) return values;
  for (int i = ole::VarArrayLowBound(output); i <= ole::VarArrayHighBound(output); ++i)
    values.push_back(output[i].AsInteger());
  return values;
}

// The step is counted before on_step is called, so a callback that reads steps_ finds its own step
// included. Being noexcept, an exception leaving on_step would end the process.
void RecordingSink::Registry(const server::ProgressStep& step) noexcept {
  ++steps_;
  if (on_step) on_step(step);
}

void LiquidationTest::SetUp() {
  if (is_pg())
    pg_.emplace();
  else
    sqlite_.emplace();
  db_ = open();
  if (with_schema()) schema::Initialise(*db_);
}

std::unique_ptr<dac::Connection> LiquidationTest::open() const {
  return dac::Open(GetParam(), is_pg() ? pg_->params() : sqlite_->params());
}

void LiquidationTest::exec(const std::string& sql) { db_->execute(sql); }

namespace {

// An Integer 60 and a Real 60.0 both give "60", because %.10g drops trailing zeros, so a total
// compares equal whichever kind a database returns for it.
std::string Render(const dac::Value& value) {
  char buffer[64];
  switch (value.kind()) {
    case dac::Value::Kind::Null:
      return "null";
    case dac::Value::Kind::Integer:
      return std::to_string(value.as_integer());
    case dac::Value::Kind::Real:
      std::snprintf(buffer, sizeof buffer, "%.10g", value.as_real());
      return buffer;
    case dac::Value::Kind::Text:
      return value.as_text();
    case dac::Value::Kind::Date:
      return dac::FormatIsoDate(value.as_date());
    case dac::Value::Kind::Timestamp:
      return dac::FormatIsoTimestamp(value.as_timestamp());
    case dac::Value::Kind::Boolean:
      return value.as_boolean() ? "true" : "false";
    case dac::Value::Kind::Blob:
      return "blob";
  }
  return "?";
}

}  // namespace

std::vector<std::string> LiquidationTest::rows(const std::string& sql) { return rows(*db_, sql); }

std::vector<std::string> LiquidationTest::rows(dac::Connection& db, const std::string& sql) {
  auto query = db.prepare(sql);
  std::vector<std::string> out;
  while (query->step() == dac::StepResult::Row) {
    std::string line;
    for (int c = 0; c < query->column_count(); ++c) {
      if (c > 0) line += '|';
      line += Render(query->value(c));
    }
    out.push_back(std::move(line));
  }
  return out;
}

// Several columns come back joined as one string, which lets a test check a whole row at once. The
// check is EXPECT_EQ because GoogleTest's fatal assertions need a function returning void; an
// empty result therefore still has to return something.
std::string LiquidationTest::scalar(const std::string& sql) {
  const auto all = rows(sql);
  EXPECT_EQ(all.size(), 1u) << sql;
  return all.empty() ? std::string() : all.front();
}

// Company 2 reuses employee 101 and insignia 1, but at 99 points, so a query that forgot the
// company would show up in the totals. Employee 105 has no score row, which makes the evaluation
// option fail for that employee alone.
void LiquidationTest::load_fixture() {
  for (const char* sql : {
           "INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('ZInsCalc', 'Liquidación de Insignias')",
           "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Empresa Uno'), (2, 'Empresa Dos')",
           "INSERT INTO BP_INSIG (COD_EMPR, COD_INSI, NOM_INSI, PUN_INSI) VALUES (1, 1, 'Oro', 30), "
           "(1, 2, 'Plata', 20), (1, 3, 'Bronce', 10), (1, 4, 'Mención', 0), (2, 1, 'Oro', 99)",
           "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) VALUES "
           "(1, 101, 'Ana', 'Gómez', 'A'), (1, 102, 'Luis', 'Pérez', 'A'), (1, 103, 'Marta', 'Ruiz', 'I'), "
           "(1, 104, 'Pedro', 'Díaz', 'A'), (1, 105, 'Sofía', 'Lara', 'A'), (2, 101, 'Otra', 'Empresa', 'A')",
           // 101: three in March (both ends of the month included) and one on each side of it.
           "INSERT INTO BP_ASINS (COD_EMPR, RMT_ASIG, COD_EMPL, COD_INSI, FEC_ASIG) VALUES "
           "(1, 1, 101, 1, '2024-03-05'), (1, 2, 101, 2, '2024-03-20'), (1, 3, 101, 3, '2024-03-31'), "
           "(1, 4, 101, 1, '2024-04-01'), (1, 5, 101, 1, '2024-02-29'), "
           "(1, 6, 102, 2, '2024-03-01'), (1, 7, 102, 4, '2024-03-15'), "
           "(1, 8, 103, 1, '2024-03-10'), "
           "(1, 9, 104, 4, '2024-03-12'), "
           "(1, 10, 105, 3, '2024-03-03'), (1, 11, 105, 3, '2024-03-04'), "
           "(2, 1, 101, 1, '2024-03-05')",
           "INSERT INTO ED_EVALU (COD_EMPR, ANO_OMET, RMT_OMET, PER_IODO, TRI_MEST, COD_EMPL, PUN_EVAL) "
           "VALUES "
           "(1, 2024, 5, 1, 'I', 101, 87.5), (1, 2024, 5, 2, 'II', 101, 70), "
           "(1, 2024, 5, 1, 'I', 102, 33.33), (1, 2024, 5, 2, 'II', 102, 95), "
           "(1, 2024, 5, 1, 'I', 103, 100), (1, 2024, 5, 1, 'I', 104, 80)",
       })
    exec(sql);
}

// Positions count from 0, so any value from 0 up also turns the evaluation on.
server::RunInput LiquidationTest::input(rtl::TDateTime start, rtl::TDateTime end,
                                        rtl::Integer period_position) const {
  server::RunInput run;
  run.company = 1;
  run.current_employee = 101;
  run.process_date = Day(2024, 3, 1);
  run.period_start = start;
  run.period_end = end;
  run.evaluation = period_position >= 0;
  run.period_position = period_position;
  run.session_id = 77;
  run.user = u"tester";
  run.employee_statement = kEmployeeStatement;
  run.goal_number = 5;
  return run;
}

// Fields are identified by position alone, so their order here has to stay as the reader of the
// record expects it.
ole::Variant LiquidationTest::record(const server::RunInput& run) {
  return ole::VarArrayOf(
      {ole::Variant(static_cast<rtl::Integer>(run.company)), ole::Variant(run.current_employee),
       ole::Variant(run.process_date), ole::Variant(run.period_start), ole::Variant(run.period_end),
       ole::Variant(run.evaluation), ole::Variant(run.period_position), ole::Variant(run.session_id),
       ole::Variant(run.user), ole::Variant(run.employee_statement), ole::Variant(run.goal_number)});
}

// User and session repeat those of input(). The program code is the one load_fixture puts in
// GN_PROGR, without which a run is refused.
server::SessionInfo LiquidationTest::who() const {
  server::SessionInfo who;
  who.user = u"tester";
  who.user_type = u"ADM";
  who.login_company = 1;
  who.companies = {1, 2};
  who.session_id = 77;
  who.program = u"ZInsCalc";
  return who;
}

server::RunDatabase LiquidationTest::where() const {
  return {GetParam(), is_pg() ? pg_->params() : sqlite_->params()};
}

RunAnswer LiquidationTest::run(const server::RunInput& input) {
  RecordingSink sink;
  return run(input, sink);
}

RunAnswer LiquidationTest::run(const server::RunInput& input, server::ProgressSink& sink) {
  const auto database = where();
  auto* recording = dynamic_cast<RecordingSink*>(&sink);
  const bool tell = recording != nullptr && recording->database == nullptr;
  if (tell) recording->database = &database;
  const auto connection = open();
  RunAnswer answer;
  answer.status =
      server::RunLiquidation(*connection, input, record(input), answer.output, answer.error, who(), sink);
  // The sink was pointed at a local of this call, so the pointer is cleared before that local
  // goes; the sink can then serve another run.
  if (tell) recording->database = nullptr;
  return answer;
}

}  // namespace liquidation_test
