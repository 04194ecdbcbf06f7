#include "server/login.h"

#include <algorithm>

#include "platform/ole/var_type.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/password.h"
#include "server/recent_verifications.h"

namespace server {
namespace {

using dac::DataType;
using dac::Value;

constexpr char16_t kWrongCredentials[] = u"Usuario o contraseña incorrectos";

rtl::String StringOf(const Value& v) { return v.is_null() ? rtl::String() : rtl::FromUtf8(v.as_text()); }

// The user code as the tables compare it: without trailing blanks, in upper case.
std::string UserKey(rtl::StringView user) { return rtl::ToUtf8(rtl::AnsiUpperCase(rtl::TrimRight(user))); }

// The status keeps its default of 1, which is what marks the result as refused.
LoginResult Refused(rtl::String error) {
  LoginResult result;
  result.error = std::move(error);
  return result;
}

// The record's fields by position, with the most characters each may have: far above any real
// value, low enough that nothing an attacker sends is kept or hashed at length.
struct FieldBound {
  std::u16string_view name;
  int max_chars;
};
constexpr FieldBound kFields[] = {
    {u"alias", 255},   {u"usuario", 64},   {u"contraseña", 1024},           {u"tipo de usuario", 64},
    {u"empresa", 64},  {u"programa", 255}, {u"dirección del cliente", 255}, {u"protocolo", 64},
    {u"indicador", 64}};

// Empty when every field is within its bound and of a plain type; else why not.
rtl::String OversizedField(const ole::Variant& record) {
  const auto low = ole::VarArrayLowBound(record), high = ole::VarArrayHighBound(record);
  if (high - low + 1 > static_cast<rtl::Integer>(std::size(kFields)))
    return u"Registro de inicio de sesión inválido: tiene más de 9 elementos";
  for (rtl::Integer i = low; i <= high; ++i) {
    const auto& field = kFields[i - low];
    const auto& value = record[i];
    if (value.IsArray())
      return u"Registro de inicio de sesión inválido: el campo " + rtl::String(field.name) +
             u" no puede ser una lista";
    if (ole::VarIsStr(value) && value.AsString().size() > static_cast<std::size_t>(field.max_chars))
      return u"Registro de inicio de sesión inválido: el campo " + rtl::String(field.name) +
             u" tiene más de " + rtl::FromUtf8(std::to_string(field.max_chars)) + u" caracteres";
  }
  return {};
}

}  // namespace

LoginResult CheckLogin(dac::Connection& db, const SessionStore& sessions, LoginThrottle& throttle,
                       const ole::Variant& record, std::string_view client_address) {
  if (!record.IsArray() || ole::VarArrayHighBound(record) - ole::VarArrayLowBound(record) + 1 < 6)
    return Refused(u"Registro de inicio de sesión inválido");
  if (auto problem = OversizedField(record); !problem.empty()) return Refused(std::move(problem));
  const auto low = ole::VarArrayLowBound(record);
  const auto& user_value = record[low + 1];
  const auto& password_value = record[low + 2];
  const auto& company_value = record[low + 4];
  if (!ole::VarIsStr(user_value) || !ole::VarIsStr(password_value))
    return Refused(u"Registro de inicio de sesión inválido");
  const rtl::String user = rtl::Trim(user_value.AsString());
  const std::string key = UserKey(user);
  const std::string password = rtl::ToUtf8(password_value.AsString());

  if (!throttle.Wait(db, key, client_address))
    return Refused(
        u"Demasiados intentos de inicio de sesión seguidos para este usuario o desde esta dirección: espere "
        u"unos segundos y vuelva a intentarlo");

  auto refuse = [&](rtl::String error) {
    throttle.RecordFailure(db, key, client_address);
    return Refused(std::move(error));
  };

  auto st = db.prepare(
      "SELECT COD_USUA, PAS_HASH, TIP_USUA, ACT_ESTA FROM GN_USUAR WHERE UPPER(RTRIM(COD_USUA)) = :USUA");
  st->bind("USUA", DataType::String, Value::text(key));
  if (user.empty() || st->step() != dac::StepResult::Row) {
    VerifyAgainstNothing(password);
    return refuse(kWrongCredentials);
  }
  SessionInfo session;
  session.user = rtl::TrimRight(StringOf(st->value("COD_USUA")));
  const std::string hash = st->value("PAS_HASH").is_null() ? std::string() : st->value("PAS_HASH").as_text();
  session.user_type = rtl::TrimRight(StringOf(st->value("TIP_USUA")));
  const bool active = rtl::Trim(StringOf(st->value("ACT_ESTA"))) == u"A";
  st.reset();
  if (!RecentVerifications::Process().Verify(password, hash) || !active) return refuse(kWrongCredentials);

  if (!ole::VarIsNumeric(company_value))
    return refuse(u"El código de empresa del inicio de sesión no es un número");
  const auto company = company_value.AsInteger();
  auto companies =
      db.prepare("SELECT COD_EMPR FROM GN_USEMP WHERE UPPER(RTRIM(COD_USUA)) = :USUA ORDER BY COD_EMPR");
  companies->bind("USUA", DataType::String, Value::text(key));
  while (companies->step() == dac::StepResult::Row)
    session.companies.push_back(static_cast<rtl::SmallInt>(companies->value(0).as_integer()));
  companies.reset();
  if (company < -32768 || company > 32767 || !session.MaySee(static_cast<rtl::SmallInt>(company)))
    return refuse(u"El usuario " + session.user + u" no tiene acceso a la empresa " +
                  rtl::FromUtf8(std::to_string(company)));
  session.login_company = static_cast<rtl::SmallInt>(company);
  if (ole::VarIsStr(record[low + 5])) session.program = rtl::Trim(record[low + 5].AsString());

  LoginResult result;
  auto name = db.prepare("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :EMPR");
  name->bind("EMPR", DataType::SmallInt, Value::integer(company));
  if (name->step() == dac::StepResult::Row) result.company_name = rtl::TrimRight(StringOf(name->value(0)));
  name.reset();

  session.session_id = sessions.NewSession(db, session, client_address);
  throttle.RecordSuccess(db, key);
  result.status = 0;
  result.session = std::move(session);
  return result;
}

// Meant for an accepted result; a refused one would yield session 0 and empty texts.
ole::Variant LoginOutput(const LoginResult& result) {
  return ole::VarArrayOf({ole::Variant(result.session.session_id), ole::Variant(result.session.user_type),
                          ole::Variant(result.company_name)});
}

}  // namespace server
