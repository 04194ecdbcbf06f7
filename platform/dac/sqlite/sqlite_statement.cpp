#include "platform/dac/sqlite/sqlite_statement.h"

#include "platform/dac/bind_value.h"
#include "platform/dac/iso_datetime.h"
#include "platform/dac/name_compare.h"
#include "platform/dac/sqlite/sqlite_types.h"

namespace dac {
namespace {

// sqlite3_prepare_v2 compiles the first statement and points past it; only blanks, comments and
// semicolons may follow, or the text held a second statement that would silently not run.
bool OnlyTrailingNoise(const char* tail, const char* end) {
  while (tail < end) {
    const char c = *tail;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';') {
      ++tail;
    } else if (c == '-' && tail + 1 < end && tail[1] == '-') {
      while (tail < end && *tail != '\n') ++tail;
    } else if (c == '/' && tail + 1 < end && tail[1] == '*') {
      tail += 2;
      while (tail + 1 < end && !(tail[0] == '*' && tail[1] == '/')) ++tail;
      tail = tail + 1 < end ? tail + 2 : end;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

SqliteStatement::SqliteStatement(std::shared_ptr<SqliteSession> session, std::string_view sql)
    : session_(std::move(session)), sql_(sql) {
  sqlite3* db = session_->db.get();
  // A read-only transaction that SQLite ended on its own (after some errors) leaves query_only on.
  if (session_->query_only && sqlite3_get_autocommit(db)) session_->end_query_only();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  // Compiles from the member copy, so that tail and the end computed from sql_ below point into
  // the same buffer.
  const int rc = sqlite3_prepare_v2(db, sql_.data(), static_cast<int>(sql_.size()), &raw, &tail);
  stmt_.reset(raw);
  if (rc != SQLITE_OK) session_->fail(sqlite3_extended_errcode(db));
  // Text with only blanks or comments compiles without an error but gives no statement. This must
  // be checked before the calls below use it.
  if (!stmt_) session_->fail_usage("SQL text holds no statement");
  if (!OnlyTrailingNoise(tail, sql_.data() + sql_.size()))
    session_->fail_usage("SQL text holds more than one statement; only one may be run at a time");
  // A plain BEGIN counts as read-only for this function; it is the authorizer that refuses it,
  // during prepare.
  if (session_->reading_only && !sqlite3_stmt_readonly(stmt_.get()))
    session_->fail_usage("Only reading is allowed on this connection");
  collect_params();
  collect_columns();
}

SqliteStatement::~SqliteStatement() = default;

// SQLite tells names apart by case, so ":ID" and ":id" get slots 1 and 2. Here they become one
// name with both indexes, and bind fills both. names_ and params_ grow together and share their
// positions.
void SqliteStatement::collect_params() {
  const int count = sqlite3_bind_parameter_count(stmt_.get());
  for (int i = 1; i <= count; ++i) {
    const char* raw = sqlite3_bind_parameter_name(stmt_.get(), i);
    // A bare "?" has no name, and the other styles SQLite knows, such as "@X" or "$X", do not
    // start with a colon.
    if (raw == nullptr || raw[0] != ':')
      session_->fail_usage("Parameters must be written :NAME (found " + std::string(raw ? raw : "?") + ")");
    const std::string_view name(raw + 1);
    std::size_t k = 0;
    while (k < names_.size() && !SameName(names_[k], name)) ++k;
    if (k == names_.size()) {
      names_.emplace_back(name);
      params_.emplace_back();
    }
    params_[k].indexes.push_back(i);
  }
}

void SqliteStatement::collect_columns() {
  const int count = sqlite3_column_count(stmt_.get());
  for (int i = 0; i < count; ++i) {
    // Null for an expression such as COUNT(*), which has no declared type. declared_ remembers
    // this, so step can take the type from the first row instead.
    const char* decl = sqlite3_column_decltype(stmt_.get(), i);
    columns_.push_back(DescribeDeclaredType(sqlite3_column_name(stmt_.get(), i), decl));
    declared_.push_back(decl != nullptr);
  }
}

void SqliteStatement::bind_at(std::size_t index, DataType type, const Value& value) {
  if (index >= names_.size())
    session_->fail_usage("Parameter index " + std::to_string(index) + " out of range");
  const Value coerced = CoerceForBind(names_[index], type, value);
  if (state_ != State::Ready) reset();
  for (int slot : params_[index].indexes) bind_slot(slot, type, coerced);
  params_[index].bound = true;
}

void SqliteStatement::bind_slot(int index, DataType type, const Value& value) {
  sqlite3_stmt* s = stmt_.get();
  int rc = SQLITE_OK;
  // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the formatted dates and
  // times are temporaries.
  auto bind_text = [&](const std::string& text) {
    return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  };
  switch (value.kind()) {
    case Value::Kind::Null:
      rc = sqlite3_bind_null(s, index);
      break;
    case Value::Kind::Integer:
      rc = sqlite3_bind_int64(s, index, value.as_integer());
      break;
    case Value::Kind::Real:
      rc = sqlite3_bind_double(s, index, value.as_real());
      break;
    case Value::Kind::Text:
      rc = bind_text(value.as_text());
      break;
    case Value::Kind::Date:
      rc = bind_text(FormatIsoDate(value.as_date()));
      break;
    case Value::Kind::Timestamp:
      rc = bind_text(type == DataType::Time ? FormatIsoTime(value.as_timestamp())
                                            : FormatIsoTimestamp(value.as_timestamp()));
      break;
    case Value::Kind::Boolean:
      rc = sqlite3_bind_int(s, index, value.as_boolean() ? 1 : 0);
      break;
    case Value::Kind::Blob: {
      const auto& blob = value.as_blob();
      // A null data pointer would bind SQL NULL instead of an empty blob.
      rc = blob.empty() ? sqlite3_bind_zeroblob(s, index, 0)
                        : sqlite3_bind_blob64(s, index, blob.data(), blob.size(), SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) session_->fail(rc);
}

// Calling again after the last row keeps returning Done and does not start a new run; that takes a
// reset or a bind.
StepResult SqliteStatement::step() {
  if (state_ == State::Done) return StepResult::Done;
  sqlite3* db = session_->db.get();
  if (state_ == State::Ready) {
    // SQLite would quietly treat an unbound parameter as NULL. Values stay bound across runs, so
    // this stops only a parameter that was never given one.
    for (std::size_t k = 0; k < names_.size(); ++k)
      if (!params_[k].bound) session_->fail_usage("Parameter '" + names_[k] + "' has no value");
    // Taken before the first step to tell whether this run wrote anything. After an UPDATE of 3
    // rows, a SELECT would still see 3 from sqlite3_changes64, but the total has not moved, so it
    // reports 0.
    changes_before_ = sqlite3_total_changes64(db);
    rows_affected_ = 0;
    typed_from_row_ = false;
  }
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) {
    state_ = State::Row;
    // Only the first row of a run sets the types of undeclared columns; later rows keep them even
    // if their storage differs.
    if (!typed_from_row_) {
      typed_from_row_ = true;
      for (std::size_t i = 0; i < columns_.size(); ++i)
        if (!declared_[i])
          columns_[i].type = TypeOfStorage(sqlite3_column_type(stmt_.get(), static_cast<int>(i)));
    }
    return StepResult::Row;
  }
  if (rc == SQLITE_DONE) {
    state_ = State::Done;
    // sqlite3_changes keeps the count of the last write, so it only counts when this run wrote.
    if (sqlite3_total_changes64(db) != changes_before_) rows_affected_ = sqlite3_changes64(db);
    return StepResult::Done;
  }
  // Read before the reset below, like the message, so that both describe the failed step.
  const int code = sqlite3_extended_errcode(db);
  std::string message = sqlite3_errmsg(db);
  // Rewound so the statement can run again; the step's own message is kept, as reset may replace it.
  sqlite3_reset(stmt_.get());
  state_ = State::Ready;
  session_->fail_with(code, std::move(message));
}

void SqliteStatement::reset() {
  // The result is ignored because it would only repeat an error of the last step. Bound values
  // survive, so the statement can run again with the same parameters.
  sqlite3_reset(stmt_.get());
  state_ = State::Ready;
  rows_affected_ = 0;
}

const ColumnInfo& SqliteStatement::column(int index) const {
  if (index < 0 || index >= column_count())
    session_->fail_usage("Column index " + std::to_string(index) + " out of range");
  return columns_[static_cast<std::size_t>(index)];
}

Value SqliteStatement::value(int index) const {
  // Checks the index too, so a wrong index is reported even when there is no current row.
  const auto& info = column(index);
  if (state_ != State::Row) session_->fail_usage("No current row");
  return ReadColumnValue(stmt_.get(), index, info, declared_[static_cast<std::size_t>(index)]);
}

}  // namespace dac
