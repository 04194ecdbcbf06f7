#include "server/liquidation/run_registry.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/liquidation/liquidation.h"

namespace server::liquidation {
namespace {

using dac::DataType;
using dac::Value;

// The comparison ignores case and trailing blanks, so a row left under "ana " is removed when
// "ANA" starts a run.
constexpr std::string_view kDeleteEarlier =
    "DELETE FROM GN_RGPRO WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = :RMT_IPRO"
    " AND UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:COD_USUA)) AND UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:COD_PROG))";

// Employee, name and records reached start as 0, blank and 0; RES_RGPR starts NULL and no later
// update touches it.
constexpr std::string_view kInsert =
    "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, RES_RGPR, "
    "DES_RGPR, FEC_RGPR, NUM_RGPR) VALUES (:RMT_IPRO, :COD_EMPR, 0, '', 0, :COD_USUA, :COD_PROG, NULL, "
    ":DES_RGPR, "
    ":FEC_RGPR, :NUM_RGPR)";

// User and program are compared exactly here, unlike in the delete, which suffices because Start
// inserted these very values.
constexpr std::string_view kUpdate =
    "UPDATE GN_RGPRO SET COD_EMPL = :COD_EMPL, NOM_EMPL = :NOM_EMPL, NRO_REGI = :NRO_REGI, NUM_RGPR = "
    ":NUM_RGPR, "
    "DES_RGPR = :DES_RGPR, FEC_RGPR = :FEC_RGPR WHERE COD_EMPR = :COD_EMPR AND RMT_IPRO = :RMT_IPRO "
    "AND COD_USUA = :COD_USUA AND COD_PROG = :COD_PROG";

// Both limits count UTF-16 units, since Cut shortens the text before converting it to UTF-8.
constexpr std::size_t kNameLength = 128;
constexpr std::size_t kDescriptionLength = 255;

void BindIdentity(dac::Statement& statement, const RunInput& run) {
  statement.bind("COD_EMPR", DataType::SmallInt, Value::integer(run.company));
  statement.bind("RMT_IPRO", DataType::Integer, Value::integer(run.session_id));
  statement.bind("COD_USUA", DataType::String, Value::text(rtl::ToUtf8(rtl::TrimRight(run.user))));
  statement.bind("COD_PROG", DataType::String, Value::text(rtl::ToUtf8(kProgramCode)));
}

// A 130-unit name keeps its first 128 units, and a shorter one passes whole because substr stops
// at the end of the text.
Value Cut(rtl::StringView text, std::size_t length) {
  return Value::text(rtl::ToUtf8(text.substr(0, length)));
}

void RunToEnd(dac::Statement& statement) {
  while (statement.step() == dac::StepResult::Row) {
  }
  // The reset makes the statement ready to be bound and executed again, which Update needs because
  // it keeps its statement between calls.
  statement.reset();
}

}  // namespace

RunRegistry::RunRegistry(dac::Connection& db, const RunInput& run) : db_(db), run_(run) {}

RunRegistry::~RunRegistry() = default;

void RunRegistry::Start(rtl::Integer total, rtl::StringView description) {
  const auto remove = db_.prepare(kDeleteEarlier);
  BindIdentity(*remove, run_);
  RunToEnd(*remove);
  const auto insert = db_.prepare(kInsert);
  BindIdentity(*insert, run_);
  insert->bind("DES_RGPR", DataType::String, Cut(description, kDescriptionLength));
  insert->bind("FEC_RGPR", DataType::DateTime, Value::timestamp(rtl::Now()));
  insert->bind("NUM_RGPR", DataType::Float, Value::real(total));
  RunToEnd(*insert);
}

void RunRegistry::Update(const ProgressStep& step, rtl::StringView name, rtl::StringView description) {
  if (!update_) {
    update_ = db_.prepare(kUpdate);
    BindIdentity(*update_, run_);
  }
  update_->bind("COD_EMPL", DataType::Float, Value::real(step.employee));
  update_->bind("NOM_EMPL", DataType::String, Cut(name, kNameLength));
  update_->bind("NRO_REGI", DataType::Integer, Value::integer(step.ordinal));
  update_->bind("NUM_RGPR", DataType::Float, Value::real(step.total));
  update_->bind("DES_RGPR", DataType::String, Cut(description, kDescriptionLength));
  update_->bind("FEC_RGPR", DataType::DateTime, Value::timestamp(rtl::Now()));
  RunToEnd(*update_);
}

}  // namespace server::liquidation
