#pragma once
// The contract between the server object and the liquidation: what `Procesar` and `Progreso`
// receive (the decoded input record, the caller's rights, a database connection) and what they
// give back. The server object checks the login and the caller's rights on the record BEFORE it
// calls; the liquidation owns the run itself, its registry row (GN_RGPRO), its log (GN_LOGPR,
// GN_DLOGE), its progress counters and the lock that keeps two runs of one company and session
// from overlapping.
//
// Tables of the business schema that the server object reads for the login and the rights:
//   GN_USUAR (COD_USUA, NOM_USUA, PAS_HASH, TIP_USUA, ACT_ESTA): PAS_HASH is the text of
//     libsodium's crypto_pwhash_str (argon2id); ACT_ESTA 'A' is an active user, any other value
//     refuses the login.
//   GN_USEMP (COD_USUA, COD_EMPR): the companies each user may see.
//   GN_EMPRE (COD_EMPR, NOM_EMPR, ...): the company name ProgramLogin answers.
// User codes compare without regard to letter case and trailing blanks everywhere.
#include <string>
#include <vector>

#include "platform/dac/connection.h"
#include "platform/dac/connection_params.h"
#include "platform/ole/variant.h"
#include "platform/rtl/types.h"
#include "server/run_employee_list.h"

namespace server {

// The user logged in on a server object and its rights, as the login left them.
struct SessionInfo {
  rtl::String user;       // COD_USUA as stored, trailing blanks removed
  rtl::String user_type;  // TIP_USUA
  rtl::SmallInt login_company = 0;
  std::vector<rtl::SmallInt> companies;  // GN_USEMP of the user, ascending
  rtl::Integer session_id = 0;           // the number this login handed out (the module's gInSessionID)
  rtl::String program;                   // program code of the login record ("ZInsCalc")

  bool MaySee(rtl::SmallInt company) const noexcept;
  // Same user code, ignoring letter case and trailing blanks.
  bool IsUser(rtl::StringView code) const;
};

// The eleven elements of `Procesar`'s input record, decoded.
struct RunInput {
  rtl::SmallInt company = 0;          // 0: 32-bit on the wire, checked to fit COD_EMPR
  double current_employee = 0;        // 1: COD_EMPL under the grid's cursor (informative)
  rtl::TDateTime process_date = 0;    // 2
  rtl::TDateTime period_start = 0;    // 3: P_FEC_INIC
  rtl::TDateTime period_end = 0;      // 4: P_FEC_FINA
  bool evaluation = false;            // 5
  rtl::Integer period_position = -1;  // 6: position of the evaluation period from 0; -1 when off
  rtl::Integer session_id = 0;        // 7: RMT_IPRO of the registry row, RMT_LOGP of the log
  rtl::String user;                   // 8: COD_USUA of the registry and log rows
  rtl::String employee_statement;     // 9: the employee query's text (see ReadRunEmployees)
  rtl::Integer goal_number = 0;       // 10: RMT_OMET; 0 when no goal was found
};

// Decodes the record: an array of exactly eleven elements of the types the form sends (numbers
// may come as any numeric variant). Raises rtl::EConvertError naming the element otherwise.
RunInput DecodeRunInput(const ole::Variant& input);

// The run's employees: element 9 is checked exactly as a DtsPQbe command text (one read-only
// SELECT over BP_ASINS and BI_EMPLE, limited to the caller's companies) and runs in a read-only
// transaction with P_COD_EMPR, P_FEC_INIC and P_FEC_FINA bound from elements 0, 3 and 4. Rows
// come in the statement's order; the columns are found by name.
// Requires: no transaction active on `db`. Raises rtl::EDatabaseError with a clear message for a
// refused statement (nothing ran) and with the database's message when it fails.
EmployeeList ReadRunEmployees(dac::Connection& db, const RunInput& run, const SessionInfo& who);

// Where a run reports while it works. The server object passes one to every run.
struct ProgressStep {
  double employee = 0;       // COD_EMPL being processed
  rtl::Integer ordinal = 0;  // records reached so far (NRO_REGI)
  rtl::Integer total = 0;    // records of the run (NUM_RGPR)
};

// How to open another connection to the run's database: the driver ("SQLITE" or "PG") and the
// settings for dac::Open, for a part of a run that needs a connection of its own (the general
// library's error log works on a framework::SDatabase). The settings may hold a password: never
// log them.
struct RunDatabase {
  std::string driver_id;
  dac::ConnectionParams params;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // The run's database, or nullptr when the caller cannot say (the server object always can).
  virtual const RunDatabase* Database() const noexcept { return nullptr; }
  // Called once per employee, after its registry update would be due; must be cheap and must
  // not throw. The run keeps GN_RGPRO current itself; this only tells the server process.
  virtual void Registry(const ProgressStep& step) noexcept = 0;
  // True once the server is shutting down: the run stops before its next employee, logs why
  // through the error log and answers 1.
  virtual bool StopRequested() const noexcept = 0;
};

// `Procesar`. Called only for a logged-in caller after the server object has checked that
// run.company is one `who` may see, that run.user is `who`'s own code and that run.session_id
// is a session of that user; `input` is the record as it came (also decoded in `run`).
// `db` is the run's own connection for the whole call (no transaction active, used by no one
// else meanwhile). Returns 0 when the run logged no error and 1 otherwise; a run refused
// because another of the same company and session is under way answers 1 with the error text
// "Ya hay una liquidación en curso para la empresa %d y la sesión %d" and changes nothing.
// `output` becomes [total (i4), processed (i4), errors logged (i4)].
// Raises only when the database itself fails in a way the run cannot log (a lost connection);
// the server object then answers the call with that error.
int RunLiquidation(dac::Connection& db, const RunInput& run, const ole::Variant& input, ole::Variant& output,
                   rtl::String& errorText, const SessionInfo& who, ProgressSink& progress);

// What a request to stop a run found.
enum class StopRequest {
  Asked,          // the live run stops after the employees it is writing
  NotWorkingYet,  // the run is still listing its employees: ask again in a moment
  NoRun,          // no run of the company and session is under way
};

// `Detener`: asks the live run of the company and session to stop, whatever process runs it.
// The run then stops once its current employees are written, logs that it was stopped, by
// whom and after how many of how many records, and answers 1. Called only after the server
// object has checked that the caller owns the session and may see the company.
StopRequest RequestRunStop(dac::Connection& db, rtl::SmallInt company, rtl::Integer session);

// State of a run as `Progreso` answers it: [state, total, processed] (i4 each).
enum class RunState : rtl::Integer { Idle = 0, Running = 1, Ended = 2 };

struct ProgressState {
  RunState state = RunState::Idle;
  rtl::Integer total = 0;
  rtl::Integer processed = 0;
};

// The progress of the run of this company and session, read from the database so that any
// server process answers it: Idle with zeros when there never was one. Called only after the
// server object has checked the caller's rights on the company and the session.
ProgressState ReadProgress(dac::Connection& db, rtl::SmallInt company, rtl::Integer session);

}  // namespace server
