// Record-number sequence of TDtmGnLibre: GenerarRMT hands out, per company, the next number of
// a numbered column, kept in GN_CORMT.
#include <limits>
#include <optional>
#include <string_view>

#include "framework/SQuery.h"
#include "library/UGnLibre.h"
#include "platform/dac/ad_connection.h"
#include "platform/dac/identifier.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

using rtl::Integer;
using rtl::String;

namespace {

constexpr const char16_t* kSelectCounter =
    u" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER "
    u"(:P_NOM_TABL)) ";
constexpr const char16_t* kUpdateCounter =
    u" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = "
    u"UPPER (:P_NOM_TABL)) ";
constexpr const char16_t* kInsertCounter =
    u" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) ";

// PostgreSQL reports a second insert of the same counter row with this SQLSTATE.
constexpr std::string_view kUniqueViolation = "23505";
// A lost race for a new counter row is retried; the row exists by then, so one retry is enough
// and the spare attempt only guards against a row deleted in between.
constexpr int kAttempts = 3;

struct SequenceRequest {
  rtl::SmallInt company;
  String table;
  String column;
};

void RequirePlainIdentifier(const String& name, const char16_t* what) {
  if (!dac::IsPlainIdentifier(rtl::ToUtf8(name))) {
    throw rtl::Exception(String(u"Nombre de ") + what + u" inválido para la función GenerarRMT: \"" + name +
                         u"\"");
  }
}

// Reads the request before anything runs: a short or unconvertible one raises the variant
// error, a table or column that is not a plain identifier a general error.
SequenceRequest ReadRequest(const ole::Variant& pDataIn) {
  SequenceRequest request{static_cast<rtl::SmallInt>(pDataIn[0].AsInteger()), pDataIn[1].AsString(),
                          pDataIn[2].AsString()};
  RequirePlainIdentifier(request.table, u"tabla");
  RequirePlainIdentifier(request.column, u"columna");
  return request;
}

// Keeps the counter row locked from its read to its write, so that no two callers get the
// same number: SQLite takes the database's write lock at BEGIN IMMEDIATE, PostgreSQL the row's
// lock with FOR UPDATE. Inside a transaction of the caller it joins that one, and the caller
// commits.
class CounterTransaction {
 public:
  explicit CounterTransaction(dac::Connection& driver) : driver_(driver), own_(!driver.in_transaction()) {
    if (own_) driver_.begin(dac::TxMode::Immediate);
  }
  ~CounterTransaction() {
    if (own_ && !done_) {
      try {
        driver_.rollback();
      } catch (...) {
        // The statement's own error is the one the caller hears about.
      }
    }
  }
  CounterTransaction(const CounterTransaction&) = delete;
  CounterTransaction& operator=(const CounterTransaction&) = delete;

  bool Own() const noexcept { return own_; }
  void Commit() {
    if (own_) driver_.commit();
    done_ = true;
  }

 private:
  dac::Connection& driver_;
  bool own_;
  bool done_ = false;
};

// The row lock of the counter read, for the databases that lock rows that way.
String LockClause(std::string_view driverId) { return driverId == "PG" ? String(u"FOR UPDATE ") : String(); }

void SetStatement(framework::SQuery& query, const String& text) {
  query.Close();
  query.SQL().Clear();
  query.SQL().Add(text);
}

// The largest value of the numbered column among the company's rows; 0 without rows.
Integer ColumnMaximum(framework::SQuery& query, const SequenceRequest& request) {
  SetStatement(query, u" SELECT MAX (" + request.column + u") AS SECUENCIAL " + u" FROM " + request.table +
                          u" WHERE (COD_EMPR = :P_COD_EMPR) ");
  query.ParamByName(u"P_COD_EMPR").SetAsInteger(request.company);
  query.Open();
  const data::TField* maximum = query.FieldByName(u"SECUENCIAL");
  return maximum->IsNull() ? 0 : maximum->AsInteger();
}

Integer Following(Integer number, const SequenceRequest& request) {
  if (number == std::numeric_limits<Integer>::max()) {
    throw rtl::Exception(u"La secuencia de " + request.table + u"." + request.column +
                         u" llegó a su valor máximo en la función GenerarRMT");
  }
  return number + 1;
}

// One locked read-and-increment. Empty when another caller inserted the same new counter row
// first (PostgreSQL): this transaction is then rolled back and the step can run again.
std::optional<Integer> HandOut(dac::TADConnection& database, const SequenceRequest& request) {
  dac::Connection& driver = database.Driver();
  CounterTransaction transaction(driver);
  framework::SQuery query;
  query.SetConnection(&database);

  SetStatement(query, kSelectCounter + LockClause(driver.driver_id()));
  query.ParamByName(u"P_COD_EMPR").SetAsInteger(request.company);
  query.ParamByName(u"P_NOM_TABL").SetAsString(request.table);
  query.Open();
  // A counter row without a value counts as no counter, but it is the row that gets written.
  const bool rowExists = !query.IsEmpty();
  const bool stored = rowExists && !query.FieldByName(u"RMT_MAXI")->IsNull();
  const Integer counter = stored ? query.FieldByName(u"RMT_MAXI")->AsInteger() : 0;

  const Integer maximum = ColumnMaximum(query, request);
  const Integer number = Following(stored && counter >= maximum ? counter : maximum, request);

  SetStatement(query, rowExists ? kUpdateCounter : kInsertCounter);
  query.ParamByName(u"P_COD_EMPR").SetAsInteger(request.company);
  query.ParamByName(u"P_NOM_TABL").SetAsString(request.table);
  query.ParamByName(u"P_RMT_MAXI").SetAsInteger(number);
  try {
    query.ExecSQL();
  } catch (const rtl::EDatabaseError&) {
    if (rowExists || !transaction.Own() || driver.last_error().code != kUniqueViolation) throw;
    return std::nullopt;
  }
  query.Close();
  transaction.Commit();
  return number;
}

}  // namespace

Integer TDtmGnLibre::GenerarRMT(const ole::Variant& pDataIn) {
  const SequenceRequest request = ReadRequest(pDataIn);
  for (int attempt = 1;; ++attempt) {
    if (const std::optional<Integer> number = HandOut(ConectarDBGnLibre(), request)) return *number;
    if (attempt == kAttempts) {
      throw rtl::EDatabaseError(u"GenerarRMT: otro proceso creó a la vez el contador de " + request.table);
    }
  }
}
