// Procesar: one liquidation run, from the claim of its company and session to its end counters.
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "server/liquidation/employee_outcome.h"
#include "server/liquidation/evaluation_period.h"
#include "server/liquidation/facts_reader.h"
#include "server/liquidation/liquidation.h"
#include "server/liquidation/result_writer.h"
#include "server/liquidation/run_claim.h"
#include "server/liquidation/run_database.h"
#include "server/liquidation/run_facts.h"
#include "server/liquidation/run_gate.h"
#include "server/liquidation/run_history.h"
#include "server/liquidation/run_log.h"
#include "server/liquidation/run_registry.h"
#include "server/liquidation/run_stop.h"
#include "server/liquidation/stopped_run_rest.h"
#include "server/liquidation_api.h"

namespace server {
namespace {

using liquidation::EmployeeName;
using liquidation::LiquidationRow;
using Clock = std::chrono::steady_clock;

constexpr rtl::StringView kWorking = u"Liquidando insignias";
constexpr rtl::StringView kEnded = u"Liquidación terminada";
constexpr rtl::StringView kEndedWithErrors = u"Liquidación terminada con errores";
constexpr rtl::StringView kStopped = u"Liquidación detenida";

// Why a run ended before its last employee.
enum class Stop { None, Shutdown, Asked };

ole::Variant Counters(rtl::Integer total, rtl::Integer processed, rtl::Integer errors) {
  return ole::VarArrayOf({ole::Variant(total), ole::Variant(processed), ole::Variant(errors)});
}

// Commits the run's work so far and opens the next transaction; rolls back what is left open.
// Each one takes the write lock as it opens: in SQLite a transaction that has read and then
// writes fails at once, without waiting, when another connection is writing meanwhile.
class RunTransaction {
 public:
  explicit RunTransaction(dac::Connection& db) : db_(db) { Begin(db_); }
  ~RunTransaction() { db_.rollback(); }
  RunTransaction(const RunTransaction&) = delete;
  RunTransaction& operator=(const RunTransaction&) = delete;

  // `between` runs with no transaction open, so that it holds no lock (a run held by the gate).
  void CommitAndContinue(const std::function<void()>& between = {}) {
    db_.commit();
    if (between) between();
    Begin(db_);
  }
  void Commit() { db_.commit(); }

  static void Begin(dac::Connection& db) { db.begin(dac::TxMode::Immediate); }

 private:
  dac::Connection& db_;
};

class LiquidationRun {
 public:
  LiquidationRun(dac::Connection& db, const RunInput& run, const SessionInfo& who, ProgressSink& progress,
                 liquidation::RunClaim& claim, liquidation::RunLog& log)
      : db_(db),
        run_(run),
        who_(who),
        progress_(progress),
        claim_(claim),
        log_(log),
        registry_(db, run),
        history_(db, run) {}

  // The run after its claim, to its end counters. Everything it reads comes first; its writes
  // start with one commit that shows the run, its total and its registry row together.
  void Execute() {
    liquidation::RunRange range{run_.period_start, run_.period_end, std::nullopt};
    rtl::String no_period;  // told after what the employee statement may have to tell
    if (run_.evaluation) {
      rtl::Word year = 0, month = 0, day = 0;
      rtl::DecodeDate(run_.process_date, year, month, day);
      const auto period =
          liquidation::PeriodAtPosition(db_, run_.company, year, run_.goal_number, run_.period_position);
      if (period)
        range.evaluation = liquidation::EvaluationPeriod{year, run_.goal_number, *period};
      else
        no_period =
            rtl::Format(u"No existe el periodo de evaluación de la posición %d para el año %d y la meta %d.",
                        {run_.period_position, static_cast<rtl::Integer>(year), run_.goal_number});
    }
    std::optional<liquidation::FactsReader> facts;
    if (no_period.empty()) facts.emplace(db_, progress_.Database(), run_.company, range);

    EmployeeList employees;
    try {
      employees = ReadRunEmployees(db_, run_, who_);
      TakeUpStoppedRuns(employees);
      // By code, BP_LIQIN's key: the statement's order (by award date) would hit the table and
      // its key all over, and a company larger than the page cache then rewrites most of their
      // pages at every commit.
      employees.SortByCode();
    } catch (const rtl::EDatabaseError& error) {
      if (!db_.is_alive()) throw;
      Conclude(error.Message());
      return;
    }
    total_ = taken_up_ + static_cast<rtl::Integer>(employees.size());
    if (!facts) {
      Conclude(no_period);
      return;
    }
    Liquidate(employees, *facts->Take(), range);
  }

  rtl::Integer total() const noexcept { return total_; }
  rtl::Integer processed() const noexcept { return processed_; }

 private:
  // After stopped runs of the range the run liquidates only the employees they did not. Its
  // counters (registry row, Progreso, its answer) go on from theirs over the whole list, since
  // the module shows them against the list it shows; its history row counts its own work.
  void TakeUpStoppedRuns(EmployeeList& employees) {
    const auto rest = liquidation::ReadStoppedRunRest(db_, run_);
    if (rest.stopped_run == 0) return;
    taken_up_ = static_cast<rtl::Integer>(employees.Remove(rest.done));
    processed_ = taken_up_;
    taken_up_note_ = liquidation::TakenUpDescription(rest.stopped_run, taken_up_);
    continues_ = rest.stopped_run;
  }

  // The registry row's description: the state, and what the run continues.
  rtl::String Described(rtl::StringView state) const { return rtl::String(state) + taken_up_note_; }

  // The run's rows as it starts working, in the caller's transaction.
  void Begin() {
    claim_.Start(total_);
    history_.Start(total_ - taken_up_, continues_);
    log_.Open();
    registry_.Start(total_, Described(kWorking));
    if (taken_up_ == 0) return;
    last_step_.ordinal = processed_;
    last_step_.total = total_;
    registry_.Update(last_step_, LastName(), Described(kWorking));
    claim_.Report(total_, processed_, 0);
  }

  // Registry, log and counters as the run leaves them, in the caller's transaction.
  void Finish() {
    log_.Flush();
    ProgressStep step = last_step_;
    step.ordinal = processed_;
    step.total = total_;
    registry_.Update(step, LastName(),
                     Described(stop_ != Stop::None ? kStopped
                               : log_.errors() > 0 ? kEndedWithErrors
                                                   : kEnded));
    log_.Close();
    claim_.End(total_, processed_, log_.errors());
    using Outcome = liquidation::RunHistory::Outcome;
    history_.End(stop_ == Stop::Asked      ? Outcome::Stopped
                 : stop_ == Stop::Shutdown ? Outcome::StoppedByServer
                 : log_.errors() > 0       ? Outcome::EndedWithErrors
                                           : Outcome::Ended,
                 Totals());
  }

  liquidation::RunHistory::Totals Totals() const {
    return {processed_ - taken_up_, liquidated_, log_.errors(), cents_};
  }

  // A run that cannot go on: its reason is its only log entry.
  void Conclude(const rtl::String& message) {
    RunTransaction end(db_);
    Begin();
    log_.Error(0, message);
    Finish();
    end.Commit();
  }

  // The name of the last employee this run reached, for the registry row; built only when it
  // is written.
  rtl::String LastName() const {
    if (employees_ == nullptr || processed_ <= taken_up_) return u"";
    return EmployeeName(employees_->Row(static_cast<std::size_t>(processed_ - taken_up_ - 1)));
  }

  // The employees in groups of about kRegistryIntervalSeconds of work, one commit each. A group's
  // rows are written at its end, in the list's order (BP_LIQIN's key), in batches without
  // savepoints; when one fails, the group is rolled back and written again with them. Log entries
  // wait for the end of their group, so a rollback loses none. The time a group's writes will take
  // is estimated from the last group's, so that a group still ends at about the interval.
  void Liquidate(const EmployeeList& employees, liquidation::RunFacts& facts,
                 const liquidation::RunRange& range) {
    employees_ = &employees;
    RunTransaction work(db_);
    Begin();
    work.CommitAndContinue();
    liquidation::ResultWriter writer(db_, run_, rtl::Now(), history_.id());

    const auto interval = std::chrono::duration<double>(liquidation::kRegistryIntervalSeconds);
    auto gate = liquidation::RunGate::ForRun();
    auto group_start = Clock::now();
    // Per row; the first group's is a guess on the slow side, so it ends early rather than late.
    std::chrono::duration<double> write_cost = std::chrono::microseconds(50);
    Group group;
    std::size_t next = 0;
    while (next < employees.size() && stop_ == Stop::None) {
      std::size_t end = std::min(employees.size(), next + static_cast<std::size_t>(writer.batch_rows()));
      bool held = false;
      for (std::size_t i = next; i < end; ++i) {
        if (progress_.StopRequested()) {
          stop_ = Stop::Shutdown;
          end = i;
          break;
        }
        if (!gate.TryPass()) {
          held = true;
          end = i;
          break;
        }
        auto outcome = liquidation::LiquidateEmployee(employees, i, facts.Of(employees.code(i)), range);
        if (outcome.row) {
          group.rows.push_back(*outcome.row);
          group.row_employee.push_back(i);
        } else {
          group.problems.emplace_back(i, std::move(outcome.error));
        }
      }
      for (std::size_t i = next; i < end; ++i) {
        last_step_ = {employees.code(i), taken_up_ + static_cast<rtl::Integer>(i + 1), total_};
        processed_ = last_step_.ordinal;
        progress_.Registry(last_step_);
      }
      next = end;
      const bool more = next < employees.size() && stop_ == Stop::None;
      // A held run first shows where it waits.
      const auto pending = write_cost * static_cast<double>(group.rows.size());
      if (!more || held || Clock::now() - group_start + pending >= interval) {
        const auto write_start = Clock::now();
        const std::size_t rows = group.rows.size();
        EndGroup(employees, writer, group);
        if (rows > 0) write_cost = (Clock::now() - write_start) / static_cast<double>(rows);
        if (more) {
          if (processed_ > taken_up_) registry_.Update(last_step_, LastName(), Described(kWorking));
          claim_.Report(total_, processed_, log_.errors());
          history_.Report(Totals());
          work.CommitAndContinue([&] {
            if (held) gate.Wait();
          });
        }
        // A stop asked from any process shows in the database; the run's whole groups are in.
        if (more && liquidation::RunStopAsked(db_, run_)) stop_ = Stop::Asked;
        group_start = Clock::now();
      }
    }
    if (stop_ == Stop::Shutdown)
      log_.Error(
          0, rtl::Format(u"Proceso detenido: el servidor se está cerrando. Se procesaron %d de %d registros.",
                         {processed_, total_}));
    if (stop_ == Stop::Asked)
      log_.Error(0,
                 rtl::Format(u"Proceso detenido a pedido del usuario %s. Se procesaron %d de %d registros; "
                             u"vuelva a ejecutarlo para liquidar los demás.",
                             {rtl::TrimRight(run_.user), processed_, total_}));
    Finish();
    work.Commit();
  }

  struct Group {
    std::vector<LiquidationRow> rows;
    std::vector<std::size_t> row_employee;                      // employee of each row
    std::vector<std::pair<std::size_t, rtl::String>> problems;  // employee and log message
  };

  // The group's rows are in (written again if a batch failed) and its entries in the log.
  void EndGroup(const EmployeeList& employees, liquidation::ResultWriter& writer, Group& group) {
    std::vector<bool> failed(group.rows.size(), false);
    if (!writer.TryWrite(group.rows)) {
      db_.rollback();
      RunTransaction::Begin(db_);
      for (auto& failure : writer.Write(group.rows)) {
        failed[failure.index] = true;
        const std::size_t i = group.row_employee[failure.index];
        group.problems.emplace_back(i, rtl::Format(u"No se pudo grabar la liquidación del empleado %s: %s",
                                                   {EmployeeName(employees.Row(i)), failure.message}));
      }
    }
    for (std::size_t r = 0; r < group.rows.size(); ++r) {
      if (failed[r]) continue;
      ++liquidated_;
      cents_ += group.rows[r].cents;
    }
    std::sort(group.problems.begin(), group.problems.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [i, message] : group.problems) log_.Error(employees.code(i), message);
    log_.Flush();
    group = Group();
  }

  dac::Connection& db_;
  const RunInput& run_;
  const SessionInfo& who_;
  ProgressSink& progress_;
  liquidation::RunClaim& claim_;
  liquidation::RunLog& log_;
  liquidation::RunRegistry registry_;
  liquidation::RunHistory history_;
  rtl::Integer total_ = 0;
  rtl::Integer liquidated_ = 0;
  std::int64_t cents_ = 0;
  rtl::Integer processed_ = 0;
  ProgressStep last_step_;
  const EmployeeList* employees_ = nullptr;  // those of the run, once it liquidates
  Stop stop_ = Stop::None;
  rtl::Integer taken_up_ = 0;   // employees the stopped runs it continues liquidated
  rtl::String taken_up_note_;   // empty unless it continues stopped runs
  rtl::Integer continues_ = 0;  // the newest stopped run it continues
};

}  // namespace

int RunLiquidation(dac::Connection& db, const RunInput& run, const ole::Variant& /*input*/,
                   ole::Variant& output, rtl::String& errorText, const SessionInfo& who,
                   ProgressSink& progress) {
  output = Counters(0, 0, 0);
  errorText.clear();
  const auto database = liquidation::LibraryDatabase(db, progress.Database());
  dac::Connection& run_db = database->Driver();

  const auto claim = liquidation::RunClaim::TryClaim(run_db, run);
  if (!claim) {
    errorText = liquidation::RunInProgressMessage(run.company, run.session_id);
    return 1;
  }
  TDtmGnLibre library;
  std::optional<liquidation::RunLog> log;
  try {
    log.emplace(library, *database, run);
  } catch (const rtl::Exception& error) {
    if (!run_db.is_alive()) throw;
    claim->End(0, 0, 0);
    claim->Release();
    errorText = error.Message();
    return 1;
  }

  LiquidationRun job(run_db, run, who, progress, *claim, *log);
  job.Execute();
  claim->Release();
  output = Counters(job.total(), job.processed(), log->errors());
  if (log->errors() == 0) return 0;
  errorText = rtl::Format(u"La liquidación registró %d errores en el log del proceso.", {log->errors()});
  return 1;
}

}  // namespace server
