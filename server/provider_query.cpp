#include "server/provider_query.h"

#include <algorithm>
#include <string>

#include "platform/dac/sqlite/sqlite_connection.h"
#include "platform/dac/variant_values.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace server {
namespace {

using dac::DataType;
using dac::Value;

// A null code parameter switches its own condition off. SRV_OWN is bound by the server alone: with
// 0 the WHERE is false for each row, so the answer is empty but keeps its columns.
constexpr const char* kRegistrySql =
    "SELECT RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, RES_RGPR, DES_RGPR, "
    "FEC_RGPR, NUM_RGPR FROM GN_RGPRO WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_IPRO = :PIN_RMT_IPRO "
    "AND (:PST_COD_PROG IS NULL OR UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "
    "AND (:PST_COD_USUA IS NULL OR UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA))) "
    "AND :SRV_OWN = 1 ORDER BY RES_RGPR, FEC_RGPR";

constexpr const char* kErrorLogSql =
    "SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO FROM GN_DLOGE "
    "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP "
    "AND (:PST_COD_PROG IS NULL OR UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "
    "AND :SRV_OWN = 1 ORDER BY RMT_ERRO";

[[noreturn]] void Fail(const rtl::String& message) { throw rtl::EDatabaseError(message); }

rtl::String Utf16(const std::string& s) { return rtl::FromUtf8(s); }
rtl::String Decimal(long long v) { return rtl::FromUtf8(std::to_string(v)); }

// The company a parameter names, checked against the caller's rights.
rtl::SmallInt AuthorisedCompany(const data::TParam& param, const SessionInfo& who) {
  if (param.IsNull()) Fail(u"El parámetro " + param.Name() + u" debe traer la empresa");
  const rtl::Integer company = param.Value().AsInteger();
  // The range is tested before the cast, because a value such as 65537 would otherwise narrow to 1
  // and be checked as another company.
  if (company < -32768 || company > 32767 || !who.MaySee(static_cast<rtl::SmallInt>(company)))
    Fail(u"La empresa " + Decimal(company) + u" no está autorizada para el usuario " + who.user);
  return static_cast<rtl::SmallInt>(company);
}

// The reference points into `params`, which must outlive it.
const data::TParam& Required(const data::TParams& params, rtl::StringView name) {
  const auto* param = params.FindParam(name);
  if (!param) Fail(u"Falta el parámetro " + rtl::String(name));
  return *param;
}

// A code parameter "without a value" (unassigned, Null or blank) means any.
Value OptionalCode(const data::TParams& params, rtl::StringView name) {
  // A parameter that is absent altogether also counts as having no value, unlike those read
  // through Required.
  const auto* param = params.FindParam(name);
  if (!param || param->IsNull()) return Value::null();
  const auto text = rtl::Trim(param->Value().AsString());
  if (text.empty()) return Value::null();
  return Value::text(rtl::ToUtf8(text));
}

std::unique_ptr<ProviderAnswer> AnswerOwnStatement(Database& database, const SessionStore& sessions,
                                                   const SessionInfo& who, const ProviderInfo& provider,
                                                   const data::TParams& params, const ProviderLimits& limits,
                                                   RunningStatements& running,
                                                   std::shared_ptr<http::Departure> departure) {
  const bool registry = provider.kind == ProviderInfo::Kind::Registry;
  const rtl::SmallInt company = AuthorisedCompany(Required(params, u"PSM_COD_EMPR"), who);
  const auto& number_param = Required(params, registry ? u"PIN_RMT_IPRO" : u"PIN_RMT_LOGP");
  if (number_param.IsNull()) Fail(u"El parámetro " + number_param.Name() + u" debe traer la sesión");
  const rtl::Integer session = number_param.Value().AsInteger();

  // Another user's session answers no rows, as if it had none.
  bool own = false;
  {
    auto db = database.Acquire();
    own = sessions.IsSessionOf(*db, who, session);
  }
  auto answer = std::make_unique<ProviderAnswer>(database.AcquireReading(provider),
                                                 registry ? kRegistrySql : kErrorLogSql, limits, running,
                                                 std::move(departure));
  auto& st = answer->statement();
  st.bind("PSM_COD_EMPR", DataType::SmallInt, Value::integer(company));
  st.bind(registry ? "PIN_RMT_IPRO" : "PIN_RMT_LOGP", DataType::Integer, Value::integer(session));
  st.bind("PST_COD_PROG", DataType::String, OptionalCode(params, u"PST_COD_PROG"));
  if (registry) st.bind("PST_COD_USUA", DataType::String, OptionalCode(params, u"PST_COD_USUA"));
  st.bind("SRV_OWN", DataType::Integer, Value::integer(own ? 1 : 0));
  answer->Run();
  return answer;
}

}  // namespace

// Goes by the parameters found in the text, not by those the client sent: a company sent along but
// not named in the text does not satisfy the check.
void CheckCompanyParameter(const VettedSelect& select, const data::TParams& params, const SessionInfo& who) {
  for (const auto& name : select.params) {
    if (name != "P_COD_EMPR" && name != "PSM_COD_EMPR") continue;
    AuthorisedCompany(Required(params, Utf16(name)), who);
    return;
  }
  Fail(u"Sentencia rechazada: debe filtrar por la empresa con el parámetro :P_COD_EMPR");
}

// Expects `select` to have been vetted with the companies of this same `who`.
void BindVetted(dac::Statement& statement, const VettedSelect& select, const data::TParams& params,
                const SessionInfo& who) {
  for (const auto& name : select.params) {
    const auto& param = Required(params, Utf16(name));
    const auto type = dac::BindTypeOf(param.DataType(), param.Value());
    statement.bind(name, type, dac::BindValueOf(type, param.Value()));
  }
  // VetSelect made one name for each company, in the same order, so SRV_EMPR_1 takes companies[0]
  // and SRV_EMPR_2 takes companies[1]. The list is empty when the text reads no company table.
  for (std::size_t i = 0; i < select.company_params.size(); ++i)
    statement.bind(select.company_params[i], DataType::SmallInt, Value::integer(who.companies.at(i)));
}

ProviderAnswer::ProviderAnswer(Database::Lease lease, const std::string& sql, const ProviderLimits& limits,
                               RunningStatements& running, std::shared_ptr<http::Departure> departure)
    : lease_(std::move(lease)),
      limits_(limits),
      running_(running),
      deadline_(*lease_, limits.time_budget),
      entry_(running, *lease_, std::move(departure)),
      transaction_(*lease_),
      statement_(lease_->prepare(sql)) {
  // An answer goes out while it is read: the database's rows need not all be held first.
  statement_->stream_rows();
  // SQLite refuses to make a longer value at all, so one huge value never takes the memory.
  if (auto* sqlite = dynamic_cast<dac::SqliteConnection*>(&*lease_))
    sqlite->limit_value_length(
        static_cast<int>(std::min<std::size_t>(limits.max_answer_bytes, 1'000'000'000)));
}

void ProviderAnswer::Run() {
  StatementRows::Limits limits;
  limits.max_bytes = limits_.max_answer_bytes;
  limits.explain_failure = [this] { ExplainFailure(); };
  try {
    rows_.emplace(*statement_, std::move(limits));
  } catch (const rtl::EDatabaseError&) {
    ExplainFailure();
    throw;
  }
}

void ProviderAnswer::ExplainFailure() const {
  const auto& error = lease_->last_error();
  if (error.code == "18")  // SQLITE_TOOBIG
    Fail(u"El resultado pasa de " + Decimal(static_cast<long long>(limits_.max_answer_bytes)) +
         u" bytes: acote el criterio de la consulta");
  if (!dac::IsCancelError(error)) return;
  if (running_.stopping()) Fail(u"La consulta se detuvo: el servidor se está cerrando; vuelva a intentarlo");
  if (entry_.client_left()) Fail(u"La consulta se detuvo: el cliente cerró la conexión antes de recibirla");
  Fail(u"La consulta pasó de su tiempo de " +
       Decimal(std::chrono::duration_cast<std::chrono::seconds>(limits_.time_budget).count()) +
       u" s y se detuvo: acote el criterio de la consulta");
}

std::unique_ptr<ProviderAnswer> AnswerProvider(Database& database, const SessionStore& sessions,
                                               const SessionInfo& who, const ProviderInfo& provider,
                                               rtl::StringView command_text, const data::TParams& params,
                                               const ProviderLimits& limits, RunningStatements& running,
                                               std::shared_ptr<http::Departure> departure) {
  if (provider.kind != ProviderInfo::Kind::ClientSelect)
    return AnswerOwnStatement(database, sessions, who, provider, params, limits, running,
                              std::move(departure));

  const auto select = VetSelect(rtl::ToUtf8(command_text), provider.tables, who.companies);
  if (provider.requires_company) CheckCompanyParameter(select, params, who);
  for (const auto& name : select.params) Required(params, Utf16(name));

  auto answer = std::make_unique<ProviderAnswer>(database.AcquireReading(provider), select.sql, limits,
                                                 running, std::move(departure));
  BindVetted(answer->statement(), select, params, who);
  answer->Run();
  return answer;
}

}  // namespace server
