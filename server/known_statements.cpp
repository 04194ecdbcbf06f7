#include "server/known_statements.h"

#include <string>
#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/liquidation/run_claim.h"

namespace server {
namespace {

using dac::DataType;
using dac::Value;

struct KnownStatement {
  std::string_view sql;  // as the library sends it
  // The session number's parameter, which differs between the statements: PIN_RMT_LOGP for the two
  // log tables, PIN_RMT_IPRO for the registry.
  std::string_view number_param;
};

constexpr KnownStatement kKnown[] = {
    {" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
     "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
     "UPPER(RTRIM(:PST_COD_PROG))) ",
     "PIN_RMT_LOGP"},
    {" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
     "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
     "UPPER(RTRIM(:PST_COD_PROG))) ",
     "PIN_RMT_LOGP"},
    {" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND      "
     "  "
     "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ",
     "PIN_RMT_IPRO"},
};

// Blank runs as one blank, no blanks at the ends, ASCII letters in upper case.
std::string Normalised(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    // A pending blank is written only before a following character, which drops leading and
    // trailing runs: " a \t b " gives "A B". Blanks are never added or removed altogether, so
    // "UPPER (" and "UPPER(" stay different.
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

// The result points into the static table, so it stays valid after the call; null means no
// statement matched.
const KnownStatement* Find(rtl::StringView text) {
  const auto wanted = Normalised(rtl::ToUtf8(text));
  for (const auto& known : kKnown)
    if (Normalised(known.sql) == wanted) return &known;
  return nullptr;
}

struct Refusal {
  rtl::String message;
};

rtl::String Decimal(long long v) { return rtl::FromUtf8(std::to_string(v)); }

}  // namespace

int RunKnownStatement(Database& database, const SessionStore& sessions, const SessionInfo& who,
                      const ole::Variant& input, ole::Variant& output, rtl::String& errorText) {
  try {
    if (!input.IsArray() || ole::VarArrayHighBound(input) - ole::VarArrayLowBound(input) + 1 != 5)
      throw Refusal{u"EjecutarSQL espera [sentencia, empresa, número, usuario, programa]"};
    const auto low = ole::VarArrayLowBound(input);
    if (!ole::VarIsStr(input[low])) throw Refusal{u"EjecutarSQL: la sentencia debe ser un texto"};
    const auto* known = Find(input[low].AsString());
    if (!known) throw Refusal{u"EjecutarSQL: sentencia no permitida"};

    const auto& company_value = input[low + 1];
    const auto& number_value = input[low + 2];
    if (!ole::VarIsNumeric(company_value) || !ole::VarIsNumeric(number_value))
      throw Refusal{u"EjecutarSQL: la empresa y el número deben ser números"};
    const rtl::Integer company = company_value.AsInteger();
    const rtl::Integer number = number_value.AsInteger();
    if (company < -32768 || company > 32767 || !who.MaySee(static_cast<rtl::SmallInt>(company)))
      throw Refusal{u"EjecutarSQL: la empresa " + Decimal(company) + u" no está autorizada para el usuario " +
                    who.user};
    const rtl::String user = ole::VarToStr(input[low + 3]);
    const rtl::String program = ole::VarToStr(input[low + 4]);
    if (!who.IsUser(user))
      throw Refusal{u"EjecutarSQL: solo se borran las filas del usuario que inició sesión"};

    auto db = database.Acquire();
    if (!sessions.IsSessionOf(*db, who, number))
      throw Refusal{u"EjecutarSQL: la sesión " + Decimal(number) + u" no es del usuario " + who.user};
    // The clean-up would delete the log and registry rows a live run is writing.
    if (liquidation::RunUnderWay(*db, static_cast<rtl::SmallInt>(company), number))
      throw Refusal{u"EjecutarSQL: la liquidación de la empresa " + Decimal(company) + u" y la sesión " +
                    Decimal(number) + u" está en curso; espere a que termine para limpiar sus filas"};
    auto st = db->prepare(known->sql);
    st->bind("PSM_COD_EMPR", DataType::SmallInt, Value::integer(company));
    st->bind(known->number_param, DataType::Integer, Value::integer(number));
    st->bind("PST_COD_USUA", DataType::String, Value::text(rtl::ToUtf8(user)));
    st->bind("PST_COD_PROG", DataType::String, Value::text(rtl::ToUtf8(program)));
    st->step();
    output = ole::VarArrayOf({ole::Variant(static_cast<rtl::Integer>(st->rows_affected()))});
    return 0;
  } catch (const Refusal& refusal) {
    errorText = refusal.message;
  } catch (const rtl::Exception& e) {
    errorText = u"EjecutarSQL: " + e.Message();
  }
  return 1;
}

}  // namespace server
