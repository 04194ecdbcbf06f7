#include "server/session_store.h"

#include <charconv>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/token.h"

namespace server {
namespace {

using dac::DataType;
using dac::Value;

// Time stamps are counted in days, so a difference times this gives seconds: 0.5 days is 43200
// seconds.
constexpr double kSecondsPerDay = 86400.0;
// Last use is written at most this often per connection.
constexpr double kTouchEverySeconds = 60.0;

Value Text(rtl::StringView s) { return Value::text(rtl::ToUtf8(s)); }
Value Text(std::string_view s) { return Value::text(std::string(s)); }
// The login columns are NULL until SaveLogin fills them; they read as empty strings.
rtl::String StringOf(const Value& v) { return v.is_null() ? rtl::String() : rtl::FromUtf8(v.as_text()); }

// Companies 1, 5 and 12 become "1,5,12" and no companies become an empty text; ParseCompanyList
// reads this form back.
std::string CompanyList(const std::vector<rtl::SmallInt>& companies) {
  std::string out;
  for (auto c : companies) {
    if (!out.empty()) out += ',';
    out += std::to_string(c);
  }
  return out;
}

// Items that are not a whole SmallInt are dropped without an error, which can only narrow what the
// user sees: "1,x,40000,7" gives 1 and 7.
std::vector<rtl::SmallInt> ParseCompanyList(std::string_view text) {
  std::vector<rtl::SmallInt> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const auto item = text.substr(0, comma);
    int value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    // The end test matters because from_chars stops quietly at the first non-digit: without it
    // "12a" would be taken as company 12.
    if (ec == std::errc() && end == item.data() + item.size() && value >= -32768 && value <= 32767)
      out.push_back(static_cast<rtl::SmallInt>(value));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace

SessionStore::SessionStore(std::chrono::seconds idle_limit, std::chrono::seconds login_limit)
    : idle_limit_(idle_limit), login_limit_(login_limit) {}

std::string SessionStore::Create(dac::Connection& db, rtl::StringView prog_id,
                                 std::string_view client_address) const {
  auto token = NewConnectionToken();
  auto st = db.prepare(
      "INSERT INTO SV_CONEX (HAS_TOKE, PRG_IDEN, IND_LOGI, DIR_CLIE, FEC_CREA, FEC_USOS) "
      "VALUES (:KEY, :PROG, 'N', :ADDR, :NOW, :NOW)");
  // Only the hash is stored, so the token cannot be read back from the table and must be returned
  // to the client here.
  st->bind("KEY", DataType::String, Text(TokenKey(token)));
  // Client-supplied texts are cut to a fixed length before they are stored: 100 characters here,
  // 64 bytes for the address.
  st->bind("PROG", DataType::String, Text(rtl::Copy(prog_id, 1, 100)));
  st->bind("ADDR", DataType::String, Text(client_address.substr(0, 64)));
  st->bind("NOW", DataType::DateTime, Value::timestamp(rtl::Now()));
  st->step();
  return token;
}

std::optional<ConnectionState> SessionStore::Load(dac::Connection& db, std::string_view token) const {
  const auto key = TokenKey(token);
  auto st = db.prepare(
      "SELECT PRG_IDEN, IND_LOGI, COD_USUA, TIP_USUA, COD_EMPR, LIS_EMPR, RMT_SESS, COD_PROG, PRO_APPS, "
      "SRV_APPS, DIR_CLIE, FEC_CREA, FEC_USOS FROM SV_CONEX WHERE HAS_TOKE = :KEY");
  st->bind("KEY", DataType::String, Text(key));
  if (st->step() != dac::StepResult::Row) return std::nullopt;

  const double now = rtl::Now();
  const double idle_seconds = (now - st->value("FEC_USOS").as_timestamp()) * kSecondsPerDay;
  const bool never_logged_in = StringOf(st->value("IND_LOGI")) != u"S" &&
                               (now - st->value("FEC_CREA").as_timestamp()) * kSecondsPerDay >
                                   static_cast<double>(login_limit_.count());
  if (idle_seconds > static_cast<double>(idle_limit_.count()) || never_logged_in) {
    st.reset();
    Remove(db, token);
    return std::nullopt;
  }

  ConnectionState state;
  state.key = key;
  state.prog_id = StringOf(st->value("PRG_IDEN"));
  state.logged_in = StringOf(st->value("IND_LOGI")) == u"S";
  state.session.user = rtl::TrimRight(StringOf(st->value("COD_USUA")));
  state.session.user_type = rtl::TrimRight(StringOf(st->value("TIP_USUA")));
  if (const auto v = st->value("COD_EMPR"); !v.is_null())
    state.session.login_company = static_cast<rtl::SmallInt>(v.as_integer());
  if (const auto v = st->value("LIS_EMPR"); !v.is_null())
    state.session.companies = ParseCompanyList(v.as_text());
  if (const auto v = st->value("RMT_SESS"); !v.is_null())
    state.session.session_id = static_cast<rtl::Integer>(v.as_integer());
  state.session.program = rtl::TrimRight(StringOf(st->value("COD_PROG")));
  state.appserver_protocol = StringOf(st->value("PRO_APPS"));
  state.appserver_server = StringOf(st->value("SRV_APPS"));
  if (const auto v = st->value("DIR_CLIE"); !v.is_null()) state.client_address = v.as_text();
  st.reset();

  if (idle_seconds > kTouchEverySeconds) {
    auto touch = db.prepare("UPDATE SV_CONEX SET FEC_USOS = :NOW WHERE HAS_TOKE = :KEY");
    touch->bind("NOW", DataType::DateTime, Value::timestamp(now));
    touch->bind("KEY", DataType::String, Text(key));
    touch->step();
  }
  return state;
}

// Writes all the login fields at once, so `state` must be complete, with the key that Load or
// TokenKey gave. If the row is already gone the update matches nothing and no error is raised.
void SessionStore::SaveLogin(dac::Connection& db, const ConnectionState& state) const {
  auto st = db.prepare(
      "UPDATE SV_CONEX SET IND_LOGI = :LOGI, COD_USUA = :USUA, TIP_USUA = :TIPO, COD_EMPR = :EMPR, "
      "LIS_EMPR = :LIST, RMT_SESS = :SESS, COD_PROG = :PROG, FEC_USOS = :NOW WHERE HAS_TOKE = :KEY");
  const auto& s = state.session;
  // Load accepts exactly "S" as logged in; anything else means not logged in.
  st->bind("LOGI", DataType::String, Text(std::string_view(state.logged_in ? "S" : "N")));
  st->bind("USUA", DataType::String, Text(s.user));
  st->bind("TIPO", DataType::String, Text(rtl::Copy(s.user_type, 1, 8)));
  st->bind("EMPR", DataType::SmallInt, Value::integer(s.login_company));
  st->bind("LIST", DataType::String, Text(CompanyList(s.companies)));
  st->bind("SESS", DataType::Integer, Value::integer(s.session_id));
  st->bind("PROG", DataType::String, Text(rtl::Copy(s.program, 1, 8)));
  st->bind("NOW", DataType::DateTime, Value::timestamp(rtl::Now()));
  st->bind("KEY", DataType::String, Text(state.key));
  st->step();
}

// A separate update, so that recording the application server cannot overwrite login data. It
// leaves FEC_USOS as it is.
void SessionStore::SaveAppserver(dac::Connection& db, const ConnectionState& state) const {
  auto st = db.prepare("UPDATE SV_CONEX SET PRO_APPS = :PROT, SRV_APPS = :SERV WHERE HAS_TOKE = :KEY");
  st->bind("PROT", DataType::String, Text(rtl::Copy(state.appserver_protocol, 1, 30)));
  st->bind("SERV", DataType::String, Text(rtl::Copy(state.appserver_server, 1, 255)));
  st->bind("KEY", DataType::String, Text(state.key));
  st->step();
}

// Takes the token itself, not ConnectionState::key, which would be hashed a second time and match
// no row. Removing an unknown token does nothing.
void SessionStore::Remove(dac::Connection& db, std::string_view token) const {
  auto st = db.prepare("DELETE FROM SV_CONEX WHERE HAS_TOKE = :KEY");
  st->bind("KEY", DataType::String, Text(TokenKey(token)));
  st->step();
}

std::int64_t SessionStore::RemoveExpired(dac::Connection& db) const {
  auto st =
      db.prepare("DELETE FROM SV_CONEX WHERE FEC_USOS < :LIMIT OR (IND_LOGI <> 'S' AND FEC_CREA < :LOGIN)");
  const double now = rtl::Now();
  st->bind("LIMIT", DataType::DateTime,
           Value::timestamp(now - static_cast<double>(idle_limit_.count()) / kSecondsPerDay));
  st->bind("LOGIN", DataType::DateTime,
           Value::timestamp(now - static_cast<double>(login_limit_.count()) / kSecondsPerDay));
  st->step();
  return st->rows_affected();
}

// The database assigns the number and RETURNING hands it back in the same statement, so
// simultaneous logins cannot read each other's number.
rtl::Integer SessionStore::NewSession(dac::Connection& db, const SessionInfo& who,
                                      std::string_view client_address) const {
  auto st = db.prepare(
      "INSERT INTO SV_SESIO (COD_USUA, COD_EMPR, DIR_CLIE, FEC_INIC) VALUES (:USUA, :EMPR, :ADDR, :NOW) "
      "RETURNING RMT_SESS");
  st->bind("USUA", DataType::String, Text(who.user));
  st->bind("EMPR", DataType::SmallInt, Value::integer(who.login_company));
  st->bind("ADDR", DataType::String, Text(client_address.substr(0, 64)));
  st->bind("NOW", DataType::DateTime, Value::timestamp(rtl::Now()));
  if (st->step() != dac::StepResult::Row) throw rtl::EDatabaseError(u"No se pudo numerar la sesión");
  const auto id = static_cast<rtl::Integer>(st->value(0).as_integer());
  // The id is read first, then the statement is stepped to its end: an INSERT ... RETURNING left
  // on a row is still open, and SQLite does not commit it until it finishes.
  while (st->step() == dac::StepResult::Row) {
  }
  return id;
}

// A number that was never handed out gives false, like one of another user. Names are compared by
// IsUser, so case and trailing blanks do not matter.
bool SessionStore::IsSessionOf(dac::Connection& db, const SessionInfo& who, rtl::Integer session) const {
  auto st = db.prepare("SELECT COD_USUA FROM SV_SESIO WHERE RMT_SESS = :SESS");
  st->bind("SESS", DataType::Integer, Value::integer(session));
  if (st->step() != dac::StepResult::Row) return false;
  return who.IsUser(StringOf(st->value(0)));
}

}  // namespace server
