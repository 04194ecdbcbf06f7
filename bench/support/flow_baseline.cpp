#include "bench/support/flow_baseline.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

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

using Binds = std::initializer_list<std::pair<const char*, std::pair<DataType, Value>>>;

void Execute(dac::Connection& db, std::string_view sql, Binds binds) {
  const auto statement = db.prepare(sql);
  for (const auto& [name, typed] : binds)
    if (statement->find_param(name)) statement->bind(name, typed.first, typed.second);
  while (statement->step() == dac::StepResult::Row) {
  }
}

void ReadEmployeeList(dac::Connection& db) {
  const auto list = db.prepare(kEmployeeList);
  list->bind("P_COD_EMPR", DataType::SmallInt, Value::integer(server::kDemoCompany));
  list->bind("P_FEC_INIC", DataType::Date, Value::date(DemoCompany::ProcessDate()));
  list->bind("P_FEC_FINA", DataType::Date, Value::date(DemoCompany::RangeEnd()));
  std::size_t rows = 0;
  while (list->step() == dac::StepResult::Row) {
    for (int c = 0; c < 3; ++c) {
      const Value value = list->value(c);
      rows += value.is_null() ? 0 : 1;
    }
  }
  if (rows == 0) throw std::runtime_error("the employee list is empty");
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
  for (int i = 0; i < kEmployeeListReads; ++i) ReadEmployeeList(db);
  const auto now = rtl::Now();
  const Binds binds = {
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
  };
  db.begin();
  try {
    Execute(db, "DELETE FROM GN_DLOGE" + kIdentity, binds);
    Execute(db, "DELETE FROM GN_LOGPR" + kIdentity, binds);
    Execute(db,
            "INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_INIC, FEC_FINA, NUM_ERRO) "
            "VALUES (:COD_EMPR, :RMT_LOGP, :COD_USUA, :COD_PROG, :ACT_HORA, NULL, 0)",
            binds);
    Execute(db, liquidation_test::SetBasedLiquidation(false), binds);
    Execute(db, kErrorEntries, binds);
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
  db->execute("DROP TABLE IF EXISTS CHK_LIQIN");
  db->execute(
      "CREATE TABLE CHK_LIQIN AS SELECT COD_EMPR, COD_EMPL, FEC_INIC, FEC_FINA, NUM_INSI, PUN_TOTA, "
      "PUN_EVAL, "
      "PUN_LIQU, COD_USUA FROM BP_LIQIN");
  db->execute("DELETE FROM BP_LIQIN");
  RunFlowBaseline(*db);
  const std::string entries = "SELECT COD_EMPR, COD_USUA, COD_PROG, FEC_PROC, TXT_ERRO FROM GN_DLOGE WHERE ";
  const std::string headers = "SELECT COD_EMPR, COD_USUA, COD_PROG, NUM_ERRO FROM GN_LOGPR WHERE ";
  const std::int64_t liquidations = Differences(
      *db,
      "SELECT COD_EMPR, COD_EMPL, FEC_INIC, FEC_FINA, NUM_INSI, PUN_TOTA, PUN_EVAL, PUN_LIQU, COD_USUA FROM "
      "BP_LIQIN",
      "SELECT * FROM CHK_LIQIN");
  const std::int64_t logged =
      Differences(*db, entries + "RMT_LOGP = " + session, entries + "RMT_LOGP <> " + session);
  const std::int64_t header =
      Differences(*db, headers + "RMT_LOGP = " + session, headers + "RMT_LOGP <> " + session);
  const std::int64_t written = Count(*db, "SELECT COUNT(*) FROM BP_LIQIN");
  db->execute("DROP TABLE CHK_LIQIN");
  if (liquidations != 0 || written == 0)
    throw std::runtime_error("the baseline's BP_LIQIN rows differ from the run's: " +
                             std::to_string(liquidations));
  if (logged != 0)
    throw std::runtime_error("the baseline's error entries differ from the run's: " + std::to_string(logged));
  if (header != 0)
    throw std::runtime_error("the baseline's log header differs from the run's: " + std::to_string(header));
}

}  // namespace bench_support
