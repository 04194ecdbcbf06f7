// The employees of a run: element 9 of Procesar's record, checked like a DtsPQbe command text.
#include "server/run_employees.h"
#include "platform/dac/variant_values.h"
#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server/liquidation_api.h"
#include "server/provider_catalogue.h"
#include "server/provider_query.h"
#include "server/read_only_select.h"

namespace server {
namespace {

// The database's own UTF-8 when the column is text.
std::string TextOf(const dac::Value& v) {
  if (v.is_null()) return {};
  if (v.kind() == dac::Value::Kind::Text) return v.as_text();
  return rtl::ToUtf8(dac::VariantOf(v).AsString());
}

// The closed set of parameters a run statement may use. VetRunStatement checks names against it
// and ReadRunEmployees binds from it, so a parameter added here becomes both accepted and bound.
data::TParams RunParams(const RunInput& run) {
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput).SetAsSmallInt(run.company);
  params.CreateParam(data::ftDate, u"P_FEC_INIC", data::ptInput).SetAsDate(run.period_start);
  params.CreateParam(data::ftDate, u"P_FEC_FINA", data::ptInput).SetAsDate(run.period_end);
  return params;
}

// Shared by the early check and the actual read, so both apply the same rules. The readable tables
// are those of DtsPQbe, so a table added to that provider also becomes readable here.
VettedSelect VetRunStatement(const RunInput& run, const SessionInfo& who, const data::TParams& params) {
  const auto& provider = *FindProvider(u"DtsPQbe");
  auto select = VetSelect(rtl::ToUtf8(run.employee_statement), provider.tables, who.companies);
  CheckCompanyParameter(select, params, who);
  // The names in select.params are already upper case, like those in RunParams: ":p_fec_inic"
  // passes as P_FEC_INIC, while ":P_COD_EMPL" is refused before anything is prepared.
  for (const auto& name : select.params)
    if (!params.FindParam(rtl::FromUtf8(name)))
      throw rtl::EDatabaseError(u"Sentencia rechazada: la sentencia de empleados usa el parámetro :" +
                                rtl::FromUtf8(name) + u", que Procesar no da");
  return select;
}

}  // namespace

void CheckRunEmployeeStatement(const RunInput& run, const SessionInfo& who) {
  VetRunStatement(run, who, RunParams(run));
}

EmployeeList ReadRunEmployees(dac::Connection& db, const RunInput& run, const SessionInfo& who) {
  const auto params = RunParams(run);
  const auto select = VetRunStatement(run, who, params);

  return ReadOnly(db, [&] {
    auto st = db.prepare(select.sql);
    st->stream_rows();
    BindVetted(*st, select, params, who);
    EmployeeList rows;
    std::optional<int> code, names, surnames;
    while (st->step() == dac::StepResult::Row) {
      if (!code) {
        code = st->find_column("COD_EMPL");
        if (!code) throw rtl::EDatabaseError(u"La sentencia de empleados no devuelve COD_EMPL");
        names = st->find_column("NOM_EMPL");
        surnames = st->find_column("APE_EMPL");
      }
      const auto value = st->value(*code);
      if (value.is_null()) continue;
      rows.Add(dac::VariantOf(value).AsDouble(), names ? TextOf(st->value(*names)) : std::string(),
               surnames ? TextOf(st->value(*surnames)) : std::string());
    }
    return rows;
  });
}

}  // namespace server
