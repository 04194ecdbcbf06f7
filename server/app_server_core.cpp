#include "server/app_server_core.h"

#include <chrono>

#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"
#include "server/allocator.h"
#include "server/class_ids.h"
#include "server/divipol.h"
#include "server/known_statements.h"
#include "server/liquidation_api.h"
#include "server/login.h"
#include "server/provider_catalogue.h"
#include "server/provider_query.h"
#include "server/run_employees.h"

namespace server {
namespace {

// Expired connections are swept at most this often.
constexpr std::int64_t kExpiryEverySeconds = 600;

std::string Utf8(rtl::StringView s) { return rtl::ToUtf8(s); }
rtl::String Decimal(long long v) { return rtl::FromUtf8(std::to_string(v)); }

// Called before any argument is indexed, since the methods read args[0] to args[2] without
// checking again.
void RequireArgs(rtl::StringView method, std::span<ole::Variant> args, std::size_t count) {
  if (args.size() != count)
    throw rtl::EOleException(rtl::String(method) + u" espera " + Decimal(static_cast<long long>(count)) +
                             u" argumentos y recibió " + Decimal(static_cast<long long>(args.size())));
}

// The user code of a login record as a log line may show it: short, without control characters.
std::string LoggedUser(const ole::Variant& record) {
  // The user code is the second element, so a record with fewer than two yields an empty name. The
  // bounds are read from the array because it need not start at 0.
  if (!record.IsArray() || ole::VarArrayHighBound(record) - ole::VarArrayLowBound(record) < 1) return {};
  const auto& user = record[ole::VarArrayLowBound(record) + 1];
  if (!ole::VarIsStr(user)) return {};
  auto text = Utf8(rtl::Copy(user.AsString(), 1, 32));
  // Only bytes below 0x20 are replaced, so a line break cannot split the log line, while
  // multi-byte UTF-8 characters, whose bytes are all 0x80 or above, stay whole.
  for (auto& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return text;
}

// The login record goes back to the caller with the call's other arguments; after a login the
// password must not. A refused record goes back whole: the module's worker retries with it.
void BlankPassword(ole::Variant& record) {
  if (!record.IsArray() || ole::VarArrayHighBound(record) - ole::VarArrayLowBound(record) < 2) return;
  auto& password = record[ole::VarArrayLowBound(record) + 2];
  if (ole::VarIsStr(password)) password = ole::Variant(rtl::String());
}

bool Is(rtl::StringView method, rtl::StringView name) { return rtl::SameText(method, name); }

// What the server process tells a run, and learns of it, while it works.
class RunProgress final : public ProgressSink {
 public:
  // Keeps a reference to the stop flag, so a request made during the run is seen, but holds its
  // own RunDatabase built from the driver and its parameters.
  RunProgress(const std::atomic<bool>& stopping, const server::Database& database)
      : stopping_(stopping), database_{database.driver_id(), database.params()} {}
  const RunDatabase* Database() const noexcept override { return &database_; }
  void Registry(const ProgressStep&) noexcept override {}
  bool StopRequested() const noexcept override { return stopping_; }

 private:
  const std::atomic<bool>& stopping_;
  RunDatabase database_;
};

// Counts a run for as long as it lasts.
class ActiveRun {
 public:
  // `admitted` is false when the run would pass `limit` (0: none); it is not counted then.
  ActiveRun(std::atomic<int>& count, int limit) : count_(count) {
    // Counting first and judging by the previous value gives simultaneous runs different numbers.
    // With a limit of 2, those that find 0 and 1 are admitted, and the one that finds 2 takes its
    // count back.
    const int before = count_.fetch_add(1);
    admitted_ = limit <= 0 || before < limit;
    if (!admitted_) --count_;
  }
  ~ActiveRun() {
    if (admitted_) --count_;
  }
  bool admitted() const noexcept { return admitted_; }
  // A copy would take the same run off the count twice.
  ActiveRun(const ActiveRun&) = delete;
  ActiveRun& operator=(const ActiveRun&) = delete;

 private:
  std::atomic<int>& count_;
  bool admitted_ = false;
};

// A status answer of a three-argument method that refuses: status 1 and the reason.
ole::Variant Refuse(std::span<ole::Variant> args, const rtl::String& error) {
  args[1] = ole::VarArrayCreate(0, -1);
  args[2] = ole::Variant(error);
  return ole::Variant(static_cast<rtl::Integer>(1));
}

// Company and session of a call, both checked against the caller's rights. Empty message: allowed.
rtl::String RightsProblem(dac::Connection& db, const SessionStore& sessions, const SessionInfo& who,
                          rtl::Integer company, rtl::Integer session) {
  // The range is tested before the cast to 16 bits; otherwise company 65537 would turn into 1 and
  // be judged by the rights on company 1.
  if (company < -32768 || company > 32767 || !who.MaySee(static_cast<rtl::SmallInt>(company)))
    return u"La empresa " + Decimal(company) + u" no está autorizada para el usuario " + who.user;
  if (!sessions.IsSessionOf(db, who, session))
    return u"La sesión " + Decimal(session) + u" no es del usuario " + who.user;
  return {};
}

// The [company, session] request of Progreso and Detener, checked against the caller's rights;
// empty when allowed, else the reason, starting with ": " or " espera".
rtl::String RunOfRequest(dac::Connection& db, const SessionStore& sessions, const SessionInfo& who,
                         const ole::Variant& request, rtl::Integer& company, rtl::Integer& session) {
  if (!request.IsArray() || ole::VarArrayHighBound(request) - ole::VarArrayLowBound(request) + 1 != 2 ||
      !ole::VarIsNumeric(request[ole::VarArrayLowBound(request)]) ||
      !ole::VarIsNumeric(request[ole::VarArrayLowBound(request) + 1]))
    return u" espera [empresa, sesión]";
  const auto low = ole::VarArrayLowBound(request);
  try {
    company = request[low].AsInteger();
    session = request[low + 1].AsInteger();
  } catch (const rtl::Exception& e) {
    return u": " + e.Message();
  }
  if (auto problem = RightsProblem(db, sessions, who, company, session); !problem.empty())
    return u": " + problem;
  return {};
}

}  // namespace

AppServerCore::AppServerCore(std::shared_ptr<Database> database, Options options)
    : database_(std::move(database)),
      options_(std::move(options)),
      sessions_(options_.idle_limit, options_.login_limit),
      throttle_(options_.sleeper) {}

void AppServerCore::Logf(const std::string& line) const {
  // Calling an empty std::function would throw, so the missing log is tested here once for all
  // callers.
  if (options_.log) options_.log(line);
}

void AppServerCore::ExpireNowAndThen(dac::Connection& db) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  auto due = next_expiry_.load();
  // Of several threads that find the sweep due, only the one whose exchange succeeds goes on; the
  // others see a changed value and return. If now is 1000, the winner sets the next sweep to 1600.
  if (now < due || !next_expiry_.compare_exchange_strong(due, now + kExpiryEverySeconds)) return;
  if (const auto removed = sessions_.RemoveExpired(db); removed > 0)
    Logf("expired connections: " + std::to_string(removed));
}

std::string AppServerCore::Connect(rtl::StringView prog_id, rtl::StringView class_id,
                                   std::string_view client_address) {
  const bool by_name =
      !prog_id.empty() && (rtl::SameText(prog_id, kRemoteProgId) || rtl::SameText(prog_id, kLocalProgId));
  // The class id counts only when no program id was given; an unknown program id is refused even
  // beside a valid class id.
  const bool by_guid =
      prog_id.empty() && (rtl::SameText(class_id, kRemoteClassId) || rtl::SameText(class_id, kLocalClassId));
  if (!by_name && !by_guid)
    throw rtl::EOleException(u"Clase no registrada: " + rtl::String(prog_id.empty() ? class_id : prog_id));
  auto db = database_->Acquire();
  ExpireNowAndThen(*db);
  // A connection made by class id is stored under kRemoteProgId, whichever of the two ids matched.
  return sessions_.Create(*db, prog_id.empty() ? rtl::StringView(kRemoteProgId) : prog_id, client_address);
}

void AppServerCore::Disconnect(std::string_view token) {
  auto db = database_->Acquire();
  sessions_.Remove(*db, token);
}

// Returns the stored state by value. Changes to it last beyond the call only if the caller saves
// them through sessions_.
ConnectionState AppServerCore::Require(dac::Connection& db, std::string_view token) const {
  auto state = sessions_.Load(db, token);
  if (!state) throw EUnknownConnection(u"Conexión desconocida o vencida: vuelva a conectarse al servidor");
  return std::move(*state);
}

ole::Variant AppServerCore::Login(dac::Connection& db, ConnectionState& state, std::span<ole::Variant> args,
                                  std::string_view client_address) {
  RequireArgs(u"ProgramLogin", args, 3);
  auto result = CheckLogin(db, sessions_, throttle_, args[0], client_address);
  const auto user = LoggedUser(args[0]);
  if (result.status != 0) {
    // A refused login also ends an earlier one on this connection.
    if (state.logged_in) {
      state.logged_in = false;
      state.session = {};
      sessions_.SaveLogin(db, state);
    }
    args[2] = ole::Variant(result.error);
    Logf("login refused: user '" + user + "' from " + std::string(client_address));
    return ole::Variant(static_cast<rtl::Integer>(1));
  }
  state.logged_in = true;
  state.session = result.session;
  sessions_.SaveLogin(db, state);
  BlankPassword(args[0]);
  args[1] = LoginOutput(result);
  args[2] = ole::Variant(rtl::String());
  Logf("login: user '" + Utf8(result.session.user) + "' session " +
       std::to_string(result.session.session_id) + " from " + std::string(client_address));
  return ole::Variant(static_cast<rtl::Integer>(0));
}

ole::Variant AppServerCore::Process(const ConnectionState& state, std::span<ole::Variant> args) {
  RequireArgs(u"Procesar", args, 3);
  const auto& who = state.session;
  auto refuse = [&](rtl::String error) {
    args[1] = ole::VarArrayCreate(0, -1);
    args[2] = ole::Variant(error);
    Logf("Procesar refused for '" + Utf8(who.user) + "': " + Utf8(error));
    return ole::Variant(static_cast<rtl::Integer>(1));
  };
  RunInput run;
  try {
    run = DecodeRunInput(args[0]);
  } catch (const rtl::Exception& e) {
    return refuse(e.Message());
  }
  if (!who.IsUser(run.user)) return refuse(u"Procesar: el usuario del registro no es el que inició sesión");
  try {
    CheckRunEmployeeStatement(run, who);
  } catch (const rtl::Exception& e) {
    return refuse(u"Procesar: " + e.Message());
  }
  {
    auto db = database_->Acquire();
    if (auto problem = RightsProblem(*db, sessions_, who, run.company, run.session_id); !problem.empty())
      return refuse(u"Procesar: " + problem);
  }
  ActiveRun counted(active_runs_, options_.max_runs);
  if (!counted.admitted())
    return refuse(u"Procesar: el servidor ya tiene " + Decimal(options_.max_runs) +
                  u" liquidaciones en curso; inténtelo más tarde");
  RunProgress progress(stopping_, *database_);
  auto db = database_->OpenConnection();
  const ole::Variant input = args[0];
  ole::Variant output;
  rtl::String error;
  Logf("Procesar: company " + std::to_string(run.company) + " session " + std::to_string(run.session_id) +
       " user '" + Utf8(who.user) + "'");
  const int status = RunLiquidation(*db, run, input, output, error, who, progress);
  ReturnFreedMemory();
  Logf("Procesar ended: company " + std::to_string(run.company) + " session " +
       std::to_string(run.session_id) + " status " + std::to_string(status));
  args[1] = std::move(output);
  args[2] = ole::Variant(error);
  return ole::Variant(static_cast<rtl::Integer>(status));
}

ole::Variant AppServerCore::Progress(dac::Connection& db, const ConnectionState& state,
                                     std::span<ole::Variant> args) {
  RequireArgs(u"Progreso", args, 3);
  rtl::Integer company = 0, session = 0;
  if (auto problem = RunOfRequest(db, sessions_, state.session, args[0], company, session); !problem.empty())
    return Refuse(args, u"Progreso" + problem);
  const auto progress = ReadProgress(db, static_cast<rtl::SmallInt>(company), session);
  args[1] = ole::VarArrayOf({ole::Variant(static_cast<rtl::Integer>(progress.state)),
                             ole::Variant(progress.total), ole::Variant(progress.processed)});
  args[2] = ole::Variant(rtl::String());
  return ole::Variant(static_cast<rtl::Integer>(0));
}

ole::Variant AppServerCore::Stop(dac::Connection& db, const ConnectionState& state,
                                 std::span<ole::Variant> args) {
  RequireArgs(u"Detener", args, 3);
  rtl::Integer company = 0, session = 0;
  if (auto problem = RunOfRequest(db, sessions_, state.session, args[0], company, session); !problem.empty())
    return Refuse(args, u"Detener" + problem);
  const auto answer = RequestRunStop(db, static_cast<rtl::SmallInt>(company), session);
  const auto where = u" de la empresa " + Decimal(company) + u" y la sesión " + Decimal(session);
  switch (answer) {
    case StopRequest::Asked:
      Logf("Detener: company " + std::to_string(company) + " session " + std::to_string(session) + " user '" +
           Utf8(state.session.user) + "'");
      args[1] = ole::VarArrayCreate(0, -1);
      args[2] = ole::Variant(rtl::String());
      return ole::Variant(static_cast<rtl::Integer>(0));
    case StopRequest::NotWorkingYet:
      Refuse(args, u"Detener: la liquidación" + where +
                       u" todavía está leyendo sus empleados; vuelva a pedir la detención en un momento");
      return ole::Variant(static_cast<rtl::Integer>(2));
    case StopRequest::NoRun:
      break;
  }
  return Refuse(args, u"Detener: no hay una liquidación en curso" + where);
}

ole::Variant AppServerCore::Call(std::string_view token, rtl::StringView method, std::span<ole::Variant> args,
                                 std::string_view client_address) {
  std::optional<Database::Lease> db(database_->Acquire());
  auto state = Require(**db, token);

  if (Is(method, u"BuscarFechaServidor")) return ole::VarFromDateTime(rtl::Now());
  if (Is(method, u"Set_Appserver")) {
    RequireArgs(method, args, 2);
    // Recorded only: a remote caller never chooses the server's database.
    state.appserver_protocol = ole::VarToStr(args[0]);
    state.appserver_server = rtl::FromUtf8(WithoutPassword(rtl::ToUtf8(ole::VarToStr(args[1]))));
    sessions_.SaveAppserver(**db, state);
    return ole::Variant();
  }
  if (Is(method, u"ProgramLogin")) return Login(**db, state, args, client_address);

  static constexpr rtl::StringView kMethods[] = {u"Procesar", u"Progreso", u"Detener", u"EjecutarSQL",
                                                 u"DiviPol"};
  bool known = false;
  for (auto name : kMethods) known = known || Is(method, name);
  if (!known) throw rtl::EOleException(u"Método desconocido: " + rtl::String(method));
  if (!state.logged_in)
    throw rtl::EOleException(u"No ha iniciado sesión: " + rtl::String(method) +
                             u" requiere un ProgramLogin aceptado");

  if (Is(method, u"Procesar")) {
    db.reset();  // a run takes a connection of its own for as long as it lasts
    return Process(state, args);
  }
  if (Is(method, u"Progreso")) return Progress(**db, state, args);
  if (Is(method, u"Detener")) return Stop(**db, state, args);
  if (Is(method, u"EjecutarSQL")) {
    RequireArgs(method, args, 3);
    db.reset();
    rtl::String error;
    ole::Variant output = ole::VarArrayCreate(0, -1);
    const int status = RunKnownStatement(*database_, sessions_, state.session, args[0], output, error);
    if (status != 0) Logf("EjecutarSQL refused for '" + Utf8(state.session.user) + "': " + Utf8(error));
    args[1] = std::move(output);
    args[2] = ole::Variant(error);
    return ole::Variant(static_cast<rtl::Integer>(status));
  }
  RequireArgs(method, args, 3);  // DiviPol
  db.reset();
  rtl::String error;
  ole::Variant output = ole::VarArrayCreate(0, -1);
  const int status = RunDiviPol(*database_, args[0], output, error);
  args[1] = std::move(output);
  args[2] = ole::Variant(error);
  return ole::Variant(static_cast<rtl::Integer>(status));
}

void AppServerCore::CheckWritable() {
  try {
    auto db = database_->Acquire();
    db->begin();
    // Rewrites the version row as it is: the commit must reach the disk.
    db->execute("UPDATE SV_ESQUE SET NUM_VERS = NUM_VERS");
    db->commit();
  } catch (const rtl::Exception& e) {
    throw rtl::EDatabaseError(u"La base de datos no admite escrituras (" + e.Message() + u")");
  }
}

data::DataPacket AppServerCore::Records(std::string_view token, rtl::StringView provider_name,
                                        rtl::StringView command_text, const data::TParams& params) {
  // Reads the whole answer into memory; OpenRecords lets the caller take the rows gradually.
  return OpenRecords(token, provider_name, command_text, params)->ReadAll();
}

std::unique_ptr<ProviderAnswer> AppServerCore::OpenRecords(std::string_view token,
                                                           rtl::StringView provider_name,
                                                           rtl::StringView command_text,
                                                           const data::TParams& params,
                                                           std::shared_ptr<http::Departure> departure) {
  ConnectionState state;
  {
    auto db = database_->Acquire();
    state = Require(*db, token);
  }
  if (!state.logged_in)
    throw rtl::EOleException(u"No ha iniciado sesión: el proveedor " + rtl::String(provider_name) +
                             u" requiere un ProgramLogin aceptado");
  const auto* provider = FindProvider(provider_name);
  if (!provider) throw rtl::EDatabaseError(u"Proveedor desconocido: " + rtl::String(provider_name));
  try {
    return AnswerProvider(*database_, sessions_, state.session, *provider, command_text, params,
                          options_.provider_limits, running_statements_, departure);
  } catch (const rtl::EDatabaseError&) {
    if (departure && departure->left())
      Logf("records of " + Utf8(provider_name) + " for '" + Utf8(state.session.user) +
           "' stopped: the client closed its connection");
    throw;
  }
}

}  // namespace server
