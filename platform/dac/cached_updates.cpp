#include "platform/dac/cached_updates.h"

#include <map>
#include <memory>
#include <optional>

#include "platform/dac/identifier.h"
#include "platform/dac/variant_values.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace dac {

namespace {

constexpr std::string_view kBatchSavepoint = "AD_APPLY";
// One name serves all rows, because a row's savepoint is released before the next one is set.
constexpr std::string_view kRowSavepoint = "AD_ROW";
constexpr char16_t kRowNotFound[] = u"Record not found or changed by another user";

struct Binding {
  DataType type;
  Value value;
};

// The statement that writes one change; no text when there is nothing to write. Its parameters
// are distinct and in the order of their bindings.
struct RowStatement {
  std::string sql;
  std::string insertHead;  // "INSERT INTO t (columns)" of an INSERT with values
  std::vector<Binding> bindings;
  bool mustMeetOneRow = false;
  std::optional<rtl::String> refusal;  // why the row cannot be written as it stands
};

// Values that cannot be compared count as different, so the column is written rather than its
// change lost.
bool Differs(const ole::Variant& a, const ole::Variant& b) {
  try {
    return ole::VarCompareValue(a, b) != ole::TVariantRelationship::vrEqual;
  } catch (const rtl::Exception&) {
    return true;
  }
}

void AppendWhere(RowStatement& st, const UpdatePlan& plan, const std::vector<ole::Variant>& original) {
  bool anyKey = false;
  for (const UpdateColumn& c : plan.columns) anyKey = anyKey || c.key;
  std::string where;
  for (std::size_t i = 0; i < plan.columns.size(); ++i) {
    const UpdateColumn& c = plan.columns[i];
    if (anyKey ? !c.key : !c.comparable) continue;
    where += where.empty() ? " WHERE " : " AND ";
    const ole::Variant& v = original[i];
    if (v.IsNull() || v.IsEmpty()) {
      where += c.name + " IS NULL";
    } else {
      const std::string param = "O" + std::to_string(i);
      where += c.name + " = :" + param;
      st.bindings.push_back({c.type, BindValueOf(c.type, v)});
    }
  }
  if (where.empty()) throw rtl::EDatabaseError(u"No column identifies the row to write");
  st.sql += where;
  st.mustMeetOneRow = true;
}

RowStatement StatementFor(const UpdatePlan& plan, const data::RecordBuffer& row) {
  RowStatement st;
  const auto& columns = plan.columns;
  if (row.values.size() != columns.size())
    throw rtl::EDatabaseError(u"A changed row does not match its columns");
  if (row.status == data::usInserted) {
    std::string names, values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].autoInc) continue;
      const std::string param = "N" + std::to_string(i);
      names += (names.empty() ? "" : ", ") + columns[i].name;
      values += (values.empty() ? ":" : ", :") + param;
      st.bindings.push_back({columns[i].type, BindValueOf(columns[i].type, row.values[i])});
    }
    if (names.empty()) {
      st.sql = "INSERT INTO " + plan.table + " DEFAULT VALUES";
    } else {
      st.insertHead = "INSERT INTO " + plan.table + " (" + names + ")";
      st.sql = st.insertHead + " VALUES (" + values + ")";
    }
  } else if (row.status == data::usModified) {
    std::string set;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].autoInc || !Differs(row.values[i], row.original[i])) continue;
      const std::string param = "N" + std::to_string(i);
      set += (set.empty() ? "" : ", ") + columns[i].name + " = :" + param;
      st.bindings.push_back({columns[i].type, BindValueOf(columns[i].type, row.values[i])});
    }
    if (set.empty()) return {};
    st.sql = "UPDATE " + plan.table + " SET " + set;
    AppendWhere(st, plan, row.original);
  } else if (row.status == data::usDeleted) {
    st.sql = "DELETE FROM " + plan.table;
    AppendWhere(st, plan, row.original.empty() ? row.values : row.original);
  }
  return st;
}

// A failure that says nothing about the row: the connection is gone, or the database could
// not take a lock. Retrying the batch later may succeed; counting it as a bad row would not.
bool IsConnectionFault(Connection& db) {
  if (!db.is_alive()) return true;
  const std::string& code = db.last_error().code;
  if (db.driver_id() == "SQLITE") {
    try {
      // An extended result code keeps its primary code in the low byte: 517 & 0xFF is 5.
      const int primary = std::stoi(code) & 0xFF;
      return primary == 5 || primary == 6;  // SQLITE_BUSY, SQLITE_LOCKED
    } catch (const std::exception&) {
      return false;
    }
  }
  // SQLSTATE class 08 is a connection failure, 57P covers server shutdowns, 40 is a forced
  // rollback such as a deadlock, and 55P03 is a lock that was not available.
  return code.starts_with("08") || code.starts_with("57P") || code.starts_with("40") || code == "55P03";
}

class Batch {
 public:
  explicit Batch(Connection& db) : db_(db), own_(!db.in_transaction()) { Open(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  ~Batch() {
    if (!done_) Undo();
  }

  void Keep() {
    done_ = true;
    try {
      if (own_)
        db_.commit();
      else
        db_.release(kBatchSavepoint);
    } catch (...) {
      // A commit SQLite could not finish leaves the transaction open.
      Undo();
      throw;
    }
  }
  void Discard() {
    done_ = true;
    if (own_) {
      db_.rollback();
    } else {
      db_.rollback_to(kBatchSavepoint);
      db_.release(kBatchSavepoint);
    }
  }
  // Back to where the batch began, to write it again.
  void Restart() {
    if (own_) {
      db_.rollback();
      Open();
    } else {
      db_.rollback_to(kBatchSavepoint);
    }
  }

  Statement& Prepared(const std::string& sql) {
    // If prepare throws, the slot stays empty and the next call with this text tries again.
    auto& slot = statements_[sql];
    if (!slot) slot = db_.prepare(sql);
    return *slot;
  }

 private:
  void Open() {
    if (own_)
      db_.begin(TxMode::Immediate);
    else
      db_.savepoint(kBatchSavepoint);
  }
  void Undo() noexcept {
    try {
      Discard();
    } catch (...) {
      // The connection is failing already; the error on its way out says why.
    }
  }

  Connection& db_;
  bool own_;
  bool done_ = false;
  std::map<std::string, std::unique_ptr<Statement>> statements_;
};

// Rows per multi-row INSERT: far below every database's limit on parameters. SQLite, with no
// round trip to save, runs one prepared single-row INSERT again faster than it compiles a long one.
std::size_t RowsPerInsert(const Connection& db) { return db.driver_id() == "PG" ? 64 : 1; }

std::string MultiRowInsert(const std::string& head, std::size_t rows, std::size_t width) {
  std::string sql = head + " VALUES ";
  std::size_t n = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r > 0 ? ", (" : "(";
    for (std::size_t c = 0; c < width; ++c) sql += (c > 0 ? ", :P" : ":P") + std::to_string(n++);
    sql += ')';
  }
  return sql;
}

void BindInOrder(Statement& statement, const RowStatement& st, std::size_t& position) {
  for (const Binding& b : st.bindings) statement.bind_at(position++, b.type, b.value);
}

void Run(Statement& statement) {
  while (statement.step() == StepResult::Row) {
  }
}

// Writes every statement without a savepoint of its own, consecutive inserts of the same columns
// together. False at the first row that fails (the batch must then be restarted); raises a
// connection fault.
bool WriteAllAtOnce(Connection& db, Batch& batch, const std::vector<RowStatement>& statements) {
  const std::size_t rowsPerInsert = RowsPerInsert(db);
  std::size_t i = 0;
  while (i < statements.size()) {
    const RowStatement& st = statements[i];
    std::size_t rows = 1;
    if (!st.insertHead.empty())
      while (i + rows < statements.size() && rows < rowsPerInsert && statements[i + rows].sql == st.sql)
        ++rows;
    try {
      Statement& statement =
          batch.Prepared(rows == 1 ? st.sql : MultiRowInsert(st.insertHead, rows, st.bindings.size()));
      statement.reset();
      std::size_t position = 0;
      for (std::size_t r = i; r < i + rows; ++r) BindInOrder(statement, statements[r], position);
      Run(statement);
      if (st.mustMeetOneRow && statement.rows_affected() != 1) return false;
    } catch (const rtl::Exception&) {
      if (IsConnectionFault(db)) throw;
      return false;
    }
    i += rows;
  }
  return true;
}

// Writes row after row, each in a savepoint, so every failing row is counted with its message.
void WriteRowByRow(Connection& db, Batch& batch, const std::vector<RowStatement>& statements, int maxErrors,
                   ApplyOutcome& outcome) {
  for (const RowStatement& st : statements) {
    if (maxErrors >= 0 && outcome.errors > maxErrors) break;
    if (st.refusal) {
      ++outcome.errors;
      outcome.messages.push_back(*st.refusal);
      continue;
    }
    db.savepoint(kRowSavepoint);
    try {
      Statement& statement = batch.Prepared(st.sql);
      statement.reset();
      std::size_t position = 0;
      BindInOrder(statement, st, position);
      Run(statement);
      if (st.mustMeetOneRow && statement.rows_affected() != 1) {
        db.rollback_to(kRowSavepoint);
        db.release(kRowSavepoint);
        ++outcome.errors;
        outcome.messages.emplace_back(kRowNotFound);
        continue;
      }
    } catch (const rtl::Exception& e) {
      if (IsConnectionFault(db)) throw;
      db.rollback_to(kRowSavepoint);
      db.release(kRowSavepoint);
      ++outcome.errors;
      outcome.messages.push_back(e.Message());
      continue;
    }
    db.release(kRowSavepoint);
  }
}

}  // namespace

void CheckUpdatePlan(const UpdatePlan& plan) {
  const auto dot = plan.table.find('.');
  const bool tableOk = dot == std::string::npos ? IsPlainIdentifier(plan.table)
                                                : IsPlainIdentifier(plan.table.substr(0, dot)) &&
                                                      IsPlainIdentifier(plan.table.substr(dot + 1));
  if (!tableOk)
    throw rtl::EDatabaseError(u"'" + rtl::FromUtf8(plan.table) +
                              u"' is not a table name that can be updated");
  for (const UpdateColumn& c : plan.columns)
    if (!IsPlainIdentifier(c.name))
      throw rtl::EDatabaseError(u"Field '" + rtl::FromUtf8(c.name) +
                                u"' is not a column that can be updated");
}

ApplyOutcome ApplyChanges(Connection& db, const UpdatePlan& plan,
                          const std::vector<const data::RecordBuffer*>& changes, int maxErrors) {
  CheckUpdatePlan(plan);
  ApplyOutcome outcome;
  if (changes.empty()) return outcome;
  std::vector<RowStatement> statements;
  statements.reserve(changes.size());
  bool refused = false;
  for (const data::RecordBuffer* row : changes) {
    try {
      auto st = StatementFor(plan, *row);
      if (!st.sql.empty()) statements.push_back(std::move(st));
    } catch (const rtl::Exception& e) {
      // A value its column cannot hold: the row fails without reaching the database.
      statements.emplace_back().refusal = e.Message();
      refused = true;
    }
  }
  Batch batch(db);
  // Most batches go in whole: a few statements and no savepoint per row. Only a batch where a
  // row fails is written again row by row, to count its failures.
  if (!refused) {
    if (WriteAllAtOnce(db, batch, statements)) {
      batch.Keep();
      return outcome;
    }
    batch.Restart();
  }
  WriteRowByRow(db, batch, statements, maxErrors, outcome);
  if (outcome.errors == 0)
    batch.Keep();
  else
    batch.Discard();
  return outcome;
}

}  // namespace dac
