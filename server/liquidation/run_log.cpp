/*
 * Keeps a run's error log through two writers: SQL executed here for the header row, and the
 * general library's cache for the entries. Construction starts that cache and has to come first,
 * because the header's user and program are read back from the library's gStCodUsua and
 * gStCodProg. Open clears the old rows of the same identity and inserts the header, Error queues
 * and counts entries, Flush writes the queue, and Close stores the final count.
 */
#include "server/liquidation/run_log.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/liquidation/liquidation.h"

namespace server::liquidation {
namespace {

using dac::DataType;
using dac::Value;

void RunToEnd(dac::Statement& statement) {
  while (statement.step() == dac::StepResult::Row) {
  }
}

}  // namespace

// The library, the driver connection and the run are held by reference, so they must outlive this
// object.
RunLog::RunLog(TDtmGnLibre& library, framework::SDatabase& database, const RunInput& run)
    : library_(library), db_(database.Driver()), run_(run) {
  library_.InicLogCache(rtl::String(kProgramCode), run.company, run.session_id, &database,
                        rtl::TrimRight(run.user), run.process_date, run.employee_statement, kLogThread);
}

// The table name is joined into the text because SQL cannot bind an identifier, so pass only fixed
// names, as Open does. Trimming and upper-casing both sides lets a row stored as "ana  " match a
// run by "ANA".
void RunLog::DeleteEarlier(std::string_view table) {
  const auto remove = db_.prepare("DELETE FROM " + std::string(table) +
                                  " WHERE COD_EMPR = :COD_EMPR AND RMT_LOGP = :RMT_LOGP"
                                  " AND UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:COD_USUA))"
                                  " AND UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:COD_PROG))");
  remove->bind("COD_EMPR", DataType::SmallInt, Value::integer(run_.company));
  remove->bind("RMT_LOGP", DataType::Integer, Value::integer(run_.session_id));
  remove->bind("COD_USUA", DataType::String, Value::text(rtl::ToUtf8(library_.gStCodUsua)));
  remove->bind("COD_PROG", DataType::String, Value::text(rtl::ToUtf8(library_.gStCodProg)));
  RunToEnd(*remove);
}

void RunLog::Open() {
  DeleteEarlier("GN_DLOGE");
  DeleteEarlier("GN_LOGPR");
  // FEC_FINA stays NULL and NUM_ERRO stays 0 until Close, so a header without an end time belongs
  // to a run that has not got that far.
  const auto header = db_.prepare(
      "INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_INIC, FEC_FINA, NUM_ERRO) "
      "VALUES (:COD_EMPR, :RMT_LOGP, :COD_USUA, :COD_PROG, :FEC_INIC, NULL, 0)");
  header->bind("COD_EMPR", DataType::SmallInt, Value::integer(run_.company));
  header->bind("RMT_LOGP", DataType::Integer, Value::integer(run_.session_id));
  header->bind("COD_USUA", DataType::FixedChar, Value::text(rtl::ToUtf8(library_.gStCodUsua)));
  header->bind("COD_PROG", DataType::FixedChar, Value::text(rtl::ToUtf8(library_.gStCodProg)));
  header->bind("FEC_INIC", DataType::DateTime, Value::timestamp(rtl::Now()));
  RunToEnd(*header);
}

void RunLog::Error(double code, const rtl::String& message) {
  // Counted before the entry is queued, so errors() is nonzero even if GrabarLog raises.
  ++errors_;
  library_.GrabarLog(ole::Variant(code), message);
}

void RunLog::Flush() {
  library_.AplicarLogCache();
  const auto& cache = *library_.QryInsGnDlogeCache;
  // Changes still in the cache after applying are entries that were not written; none left means
  // success.
  if (cache.ChangeCount() == 0) return;
  // Only the first error is quoted: with 3 entries pending and 2 errors, the message says 3 and
  // gives the first. An empty error list leaves the reason blank.
  const rtl::String reason = cache.ApplyErrors().empty() ? rtl::String() : cache.ApplyErrors().front();
  throw rtl::EDatabaseError(rtl::Format(u"No se pudieron grabar %d entradas del log de errores: %s",
                                        {cache.ChangeCount(), reason}));
}

void RunLog::Close() {
  const auto header = db_.prepare(
      "UPDATE GN_LOGPR SET FEC_FINA = :FEC_FINA, NUM_ERRO = :NUM_ERRO WHERE COD_EMPR = :COD_EMPR "
      "AND RMT_LOGP = :RMT_LOGP AND COD_USUA = :COD_USUA AND COD_PROG = :COD_PROG");
  header->bind("FEC_FINA", DataType::DateTime, Value::timestamp(rtl::Now()));
  // This is the count at this moment; an Error call after Close would raise errors() but not the
  // stored NUM_ERRO.
  header->bind("NUM_ERRO", DataType::Integer, Value::integer(errors_));
  header->bind("COD_EMPR", DataType::SmallInt, Value::integer(run_.company));
  header->bind("RMT_LOGP", DataType::Integer, Value::integer(run_.session_id));
  header->bind("COD_USUA", DataType::FixedChar, Value::text(rtl::ToUtf8(library_.gStCodUsua)));
  header->bind("COD_PROG", DataType::FixedChar, Value::text(rtl::ToUtf8(library_.gStCodProg)));
  RunToEnd(*header);
}

}  // namespace server::liquidation
