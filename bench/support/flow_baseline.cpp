#include "bench/support/flow_baseline.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "liquidation/set_based_totals.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/utf.h"
#include "server/demo/demo_data.h"

namespace bench_support {
namespace {

using dac::DataType;
using dac::Value;

// The form's employee query, as the module sends it to the provider.
constexpr std::string_view kEmployeeList =
    "SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE "
    "A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND "
    "A.FEC_ASIG BETWEEN :P_FEC_INIC AND :P_FEC_FINA";

constexpr std::string_view kResultColumns =
    "COD_EMPR, COD_EMPL, FEC_INIC, FEC_FINA, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU, COD_USUA";

// The baseline's log identity: a session number no login hands out this soon.
constexpr int kSession = 999999;

const std::string kIdentity =
    " WHERE COD_EMPR = :COD_EMPR AND RMT_LOGP = :RMT_LOGP AND COD_USUA = :COD_USUA AND COD_PROG = :COD_PROG";

// The employees of the range that the run skips, with the entry it logs for each.
const std::string kErrorEntries =
    "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
    "RMT_THRD, TXT_ERRO) SELECT :ACT_USUA, :ACT_HORA, 'A', :COD_EMPR, :RMT_LOGP, :COD_USUA, :COD_PROG, "
    ":FEC_PROC, 1, '<b>' || CAST(CAST(E.COD_EMPL AS BIGINT) AS VARCHAR(20)) || ':</b>  El empleado ' || "
    "TRIM(TRIM(E.NOM_EMPL) || ' ' || TRIM(E.APE_EMPL)) || CASE WHEN E.ACT_ESTA <> 'A' THEN "
    "' no está activo; no se liquida.' ELSE ' no tiene insignias con puntos asignadas entre el ' || :DESDE "
    "|| "
    "' y el ' || :HASTA || '.' END FROM (SELECT B.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, B.ACT_ESTA, "
    "SUM(CASE WHEN I.PUN_INSI > 0 THEN 1 ELSE 0 END) AS VALORADAS FROM BP_ASINS A "
    "JOIN BI_EMPLE B ON B.COD_EMPR = A.COD_EMPR AND B.COD_EMPL = A.COD_EMPL "
    "LEFT JOIN BP_INSIG I ON I.COD_EMPR = A.COD_EMPR AND I.COD_INSI = A.COD_INSI "
    "WHERE A.COD_EMPR = :COD_EMPR AND A.FEC_ASIG BETWEEN :FEC_INIC AND :FEC_FINA "
    "GROUP BY B.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, B.ACT_ESTA) E WHERE E.ACT_ESTA <> 'A' OR E.VALORADAS = 0";

using Binds = std::vector<std::pair<std::string, std::pair<DataType, Value>>>;

std::unique_ptr<dac::Statement> Prepared(dac::Connection& db, std::string_view sql, const Binds& binds) {
  auto statement = db.prepare(sql);
  for (const auto& [name, typed] : binds)
    if (statement->find_param(name)) statement->bind(name, typed.first, typed.second);
  return statement;
}

void Execute(dac::Connection& db, std::string_view sql, const Binds& binds) {
  const auto statement = Prepared(db, sql, binds);
  while (statement->step() == dac::StepResult::Row) {
  }
}

// The run's own BP_HILIQ row; its number names the results.
std::int64_t StartHistory(dac::Connection& db, const Binds& binds) {
  const auto statement = Prepared(
      db,
      "INSERT INTO BP_HILIQ (COD_EMPR, RMT_IPRO, COD_USUA, FEC_PROC, FEC_INIC, FEC_FINA, PER_EVAL, HOR_INIC, "
      "HOR_FINA, HOR_VIVO, EST_EJEC, NUM_LIST) VALUES (:COD_EMPR, :RMT_IPRO, :COD_USUA, :FEC_PROC, "
      ":FEC_INIC, "
      ":FEC_FINA, NULL, :ACT_HORA, NULL, :ACT_HORA, 'P', :NUM_LIST) RETURNING RMT_EJEC",
      binds);
  if (statement->step() != dac::StepResult::Row) throw std::runtime_error("no BP_HILIQ row was made");
  const std::int64_t id = statement->value(0).as_integer();
  while (statement->step() == dac::StepResult::Row) {
  }
  return id;
}

// Returns the number of employees listed.
std::int64_t ReadEmployeeList(dac::Connection& db) {
  const auto list = db.prepare(kEmployeeList);
  list->bind("P_COD_EMPR", DataType::SmallInt, Value::integer(server::kDemoCompany));
  list->bind("P_FEC_INIC", DataType::Date, Value::date(DemoCompany::ProcessDate()));
  list->bind("P_FEC_FINA", DataType::Date, Value::date(DemoCompany::RangeEnd()));
  std::int64_t rows = 0;
  std::size_t values = 0;
  while (list->step() == dac::StepResult::Row) {
    ++rows;
    for (int c = 0; c < 3; ++c) {
      const Value value = list->value(c);
      values += value.is_null() ? 0 : 1;
    }
  }
  if (values == 0) throw std::runtime_error("the employee list is empty");
  return rows;
}

std::string Day(rtl::TDateTime day) { return rtl::ToUtf8(rtl::FormatDateTime(u"dd/mm/yyyy", day)); }

std::int64_t Count(dac::Connection& db, const std::string& sql) {
  const auto statement = db.prepare(sql);
  if (statement->step() != dac::StepResult::Row) return -1;
  return statement->value(0).as_integer();
}

// Rows of `left` not in `right` and the other way round.
std::int64_t Differences(dac::Connection& db, const std::string& left, const std::string& right) {
  return Count(db, "SELECT COUNT(*) FROM (" + left + " EXCEPT " + right + ") D") +
         Count(db, "SELECT COUNT(*) FROM (" + right + " EXCEPT " + left + ") D");
}

}  // namespace

void RunFlowBaseline(dac::Connection& db) {
  std::int64_t listed = 0;
  for (int i = 0; i < kEmployeeListReads; ++i) listed = ReadEmployeeList(db);
  const auto now = rtl::Now();
  Binds binds = {
      {"COD_EMPR", {DataType::SmallInt, Value::integer(server::kDemoCompany)}},
      {"RMT_LOGP", {DataType::Integer, Value::integer(kSession)}},
      {"RMT_IPRO", {DataType::Integer, Value::integer(kSession)}},
      {"COD_USUA", {DataType::FixedChar, Value::text(rtl::ToUtf8(server::kDemoUser))}},
      {"ACT_USUA", {DataType::String, Value::text(rtl::ToUtf8(server::kDemoUser))}},
      {"COD_PROG", {DataType::FixedChar, Value::text("ZInsCalc")}},
      {"FEC_INIC", {DataType::Date, Value::date(DemoCompany::ProcessDate())}},
      {"FEC_FINA", {DataType::Date, Value::date(DemoCompany::RangeEnd())}},
      {"FEC_PROC", {DataType::DateTime, Value::timestamp(DemoCompany::ProcessDate())}},
      {"FEC_LIQU", {DataType::DateTime, Value::timestamp(now)}},
      {"ACT_HORA", {DataType::DateTime, Value::timestamp(now)}},
      {"DESDE", {DataType::String, Value::text(Day(DemoCompany::ProcessDate()))}},
      {"HASTA", {DataType::String, Value::text(Day(DemoCompany::RangeEnd()))}},
      {"NUM_LIST", {DataType::Integer, Value::integer(listed)}},
  };
  db.begin();
  try {
    Execute(db, "DELETE FROM GN_DLOGE" + kIdentity, binds);
    Execute(db, "DELETE FROM GN_LOGPR" + kIdentity, binds);
    Execute(db,
            "INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_INIC, FEC_FINA, NUM_ERRO) "
            "VALUES (:COD_EMPR, :RMT_LOGP, :COD_USUA, :COD_PROG, :ACT_HORA, NULL, 0)",
            binds);
    binds.push_back({"RMT_EJEC", {DataType::Integer, Value::integer(StartHistory(db, binds))}});
    Execute(db, liquidation_test::SetBasedLiquidation(false, true), binds);
    Execute(db, kErrorEntries, binds);
    Execute(db,
            "UPDATE BP_HILIQ SET EST_EJEC = 'E', NUM_LIST = :NUM_LIST, NUM_PROC = :NUM_LIST, HOR_FINA = "
            ":ACT_HORA, HOR_VIVO = :ACT_HORA, NUM_LIQU = (SELECT COUNT(*) FROM BP_LIQIN WHERE RMT_EJEC = "
            ":RMT_EJEC), PUN_LIQU = (SELECT COALESCE(SUM(PUN_LIQU), 0) FROM BP_LIQIN WHERE RMT_EJEC = "
            ":RMT_EJEC), NUM_ERRO = (SELECT COUNT(*) FROM GN_DLOGE" +
                kIdentity + ") WHERE RMT_EJEC = :RMT_EJEC",
            binds);
    Execute(db,
            "UPDATE GN_LOGPR SET FEC_FINA = :ACT_HORA, NUM_ERRO = (SELECT COUNT(*) FROM GN_DLOGE" +
                kIdentity + ")" + kIdentity,
            binds);
    db.commit();
  } catch (...) {
    db.rollback();
    throw;
  }
}

void CheckBaselineWritesWhatARunWrites(const DemoCompany& company) {
  company.Run();
  const auto db = company.open();
  const std::string session = std::to_string(kSession);
  const std::string run = std::to_string(Count(*db, "SELECT MAX(RMT_EJEC) FROM BP_HILIQ"));
  db->execute("DROP TABLE IF EXISTS CHK_LIQIN");
  db->execute("CREATE TABLE CHK_LIQIN AS SELECT " + std::string(kResultColumns) + ", RMT_EJEC FROM BP_LIQIN");
  db->execute("DELETE FROM BP_LIQIN");
  RunFlowBaseline(*db);
  const std::string baseline = std::to_string(Count(*db, "SELECT MAX(RMT_EJEC) FROM BP_HILIQ"));
  const std::string entries = "SELECT COD_EMPR, COD_USUA, COD_PROG, FEC_PROC, TXT_ERRO FROM GN_DLOGE WHERE ";
  const std::string headers = "SELECT COD_EMPR, COD_USUA, COD_PROG, NUM_ERRO FROM GN_LOGPR WHERE ";
  const std::string history =
      "SELECT COD_EMPR, COD_USUA, FEC_INIC, FEC_FINA, EST_EJEC, NUM_LIST, NUM_PROC, NUM_LIQU, NUM_ERRO, "
      "PUN_LIQU FROM BP_HILIQ WHERE RMT_EJEC = ";
  const std::string results = "SELECT " + std::string(kResultColumns) + " FROM ";
  const std::int64_t liquidations = Differences(*db, results + "BP_LIQIN", results + "CHK_LIQIN");
  // Each side's rows name its own run.
  const std::int64_t misnamed =
      Count(*db, "SELECT COUNT(*) FROM CHK_LIQIN WHERE RMT_EJEC IS NULL OR RMT_EJEC <> " + run) +
      Count(*db, "SELECT COUNT(*) FROM BP_LIQIN WHERE RMT_EJEC IS NULL OR RMT_EJEC <> " + baseline);
  const std::int64_t logged =
      Differences(*db, entries + "RMT_LOGP = " + session, entries + "RMT_LOGP <> " + session);
  const std::int64_t header =
      Differences(*db, headers + "RMT_LOGP = " + session, headers + "RMT_LOGP <> " + session);
  const std::int64_t totals = Differences(*db, history + run, history + baseline);
  const std::int64_t written = Count(*db, "SELECT COUNT(*) FROM BP_LIQIN");
  db->execute("DROP TABLE CHK_LIQIN");
  if (liquidations != 0 || written == 0)
    throw std::runtime_error("the baseline's BP_LIQIN rows differ from the run's: " +
                             std::to_string(liquidations));
  if (misnamed != 0 || run == baseline)
    throw std::runtime_error("BP_LIQIN rows that do not name the run that wrote them: " +
                             std::to_string(misnamed));
  if (logged != 0)
    throw std::runtime_error("the baseline's error entries differ from the run's: " + std::to_string(logged));
  if (header != 0)
    throw std::runtime_error("the baseline's log header differs from the run's: " + std::to_string(header));
  if (totals != 0)
    throw std::runtime_error("the baseline's BP_HILIQ row differs from the run's: " + std::to_string(totals));
}

}  // namespace bench_support
