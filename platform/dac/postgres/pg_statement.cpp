#include "platform/dac/postgres/pg_statement.h"

#include <charconv>
#include <cstring>

#include "platform/dac/bind_value.h"
#include "platform/dac/postgres/named_parameters.h"
#include "platform/dac/postgres/pg_types.h"

namespace dac {
namespace {

// Rows written by INSERT, UPDATE, DELETE or MERGE (with or without RETURNING); 0 for the rest.
std::int64_t RowsWritten(const PGresult* result) {
  const std::string_view status = PQcmdStatus(const_cast<PGresult*>(result));
  // The command tag tells the verb: "INSERT 0 5" yields 5, while "SELECT 5" counts rows read and
  // so yields 0.
  for (std::string_view verb : {"INSERT ", "UPDATE ", "DELETE ", "MERGE "}) {
    if (!status.starts_with(verb)) continue;
    const std::string_view count = PQcmdTuples(const_cast<PGresult*>(result));
    std::int64_t n = 0;
    std::from_chars(count.data(), count.data() + count.size(), n);
    return n;
  }
  return 0;
}

}  // namespace

PgStatement::PgStatement(std::shared_ptr<PgSession> session, std::string_view sql, Use use)
    : session_(std::move(session)), use_(use), sql_(sql) {
  auto rewritten = RewriteNamedParameters(sql_);
  if (rewritten.empty) session_->raise("", "SQL text holds no statement");
  if (rewritten.several_statements)
    session_->raise("", "SQL text holds more than one statement; only one may be run at a time");
  if (rewritten.positional_parameters) session_->raise("", "Parameters must be written :NAME, not $n");
  server_text_ = std::move(rewritten.text);
  names_ = std::move(rewritten.names);
  bindings_.resize(names_.size());
}

PgStatement::~PgStatement() {
  end_stream();
  if (server_name_.empty()) return;
  session_->stale_statements.push_back(server_name_);
  if (session_->stale_statements.size() >= PgSession::kStaleBatch) session_->drop_stale_statements();
}

void PgStatement::bind_at(std::size_t index, DataType type, const Value& value) {
  if (index >= names_.size())
    session_->raise("", "Parameter index " + std::to_string(index) + " out of range");
  Value coerced = CoerceForBind(names_[index], type, value);
  if (state_ != State::Ready) reset();
  bindings_[index] = {true, type, std::move(coerced), false};
}

void PgStatement::bind_array_at(std::size_t index, DataType type, std::span<const Value> values) {
  if (index >= names_.size())
    session_->raise("", "Parameter index " + std::to_string(index) + " out of range");
  if (ArrayParameterOid(type) == 0)
    session_->raise("", "Parameter '" + names_[index] + "' cannot take an array of this type");
  std::vector<Value> coerced;
  coerced.reserve(values.size());
  for (const auto& value : values) coerced.push_back(CoerceForBind(names_[index], type, value));
  if (state_ != State::Ready) reset();
  bindings_[index] = {true, type, Value::text(ArrayParameterText(type, coerced)), true};
}

void PgStatement::prepare_on_server(const std::vector<Oid>& types) {
  if (session_->stale_statements.size() >= PgSession::kStaleBatch) session_->drop_stale_statements();
  // The old name is cleared before preparing, so a failed PQprepare leaves none and the next run
  // tries again.
  if (!server_name_.empty()) {
    session_->stale_statements.push_back(server_name_);
    server_name_.clear();
  }
  const std::string name = "dac_s" + std::to_string(++session_->statements_made);
  PgResult prepared(PQprepare(session_->conn.get(), name.c_str(), server_text_.c_str(),
                              static_cast<int>(types.size()), types.data()));
  if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) session_->fail(prepared.get());
  server_name_ = name;
  server_types_ = types;
}

StepResult PgStatement::step() {
  if (state_ == State::Done) return StepResult::Done;
  if (state_ == State::Row) {
    if (in_stream_) return next_streamed();
    if (++row_ < PQntuples(result_.get())) return StepResult::Row;
    state_ = State::Done;
    return StepResult::Done;
  }
  return run();
}

StepResult PgStatement::run() {
  std::vector<Oid> types(bindings_.size());
  std::vector<std::string> texts(bindings_.size());
  std::vector<const char*> values(bindings_.size(), nullptr);
  std::vector<int> lengths(bindings_.size(), 0), formats(bindings_.size(), 0);
  for (std::size_t k = 0; k < bindings_.size(); ++k) {
    const auto& b = bindings_[k];
    if (!b.bound) session_->raise("", "Parameter '" + names_[k] + "' has no value");
    types[k] = b.array ? ArrayParameterOid(b.type) : ParameterOid(b.type);
    if (b.array) {
      values[k] = b.value.as_text().c_str();  // the literal, built once when bound
      continue;
    }
    if (b.value.is_null()) continue;
    if (b.value.kind() == Value::Kind::Blob) {
      // Bytes go in binary form: no escaping, any byte allowed.
      const auto& blob = b.value.as_blob();
      values[k] = reinterpret_cast<const char*>(blob.data());
      if (values[k] == nullptr) values[k] = "";
      lengths[k] = static_cast<int>(blob.size());
      formats[k] = 1;
    } else {
      texts[k] = ParameterText(b.type, b.value);
      values[k] = texts[k].c_str();
    }
  }
  PGconn* conn = session_->conn.get();
  if (session_->streaming != nullptr)
    session_->raise("", "Another statement of this connection is still being read; read it to its end first");
  const int count = static_cast<int>(values.size());
  const bool once = use_ == Use::Once;
  if (!once && (server_name_.empty() || types != server_types_)) prepare_on_server(types);
  session_->apply_deadline();
  if (!streamed_) {
    return take_first(once ? PQexecParams(conn, server_text_.c_str(), count, types.data(), values.data(),
                                          lengths.data(), formats.data(), 0)
                           : PQexecPrepared(conn, server_name_.c_str(), count, values.data(), lengths.data(),
                                            formats.data(), 0));
  }
  const int sent = once ? PQsendQueryParams(conn, server_text_.c_str(), count, types.data(), values.data(),
                                            lengths.data(), formats.data(), 0)
                        : PQsendQueryPrepared(conn, server_name_.c_str(), count, values.data(),
                                              lengths.data(), formats.data(), 0);
  if (sent == 0) session_->fail(nullptr);
  in_stream_ = true;
  session_->streaming = this;
  // Refused only when the query could not be sent; its rows then come whole.
  PQsetSingleRowMode(conn);
  return take_first(PQgetResult(conn));
}

StepResult PgStatement::take_first(PGresult* raw) {
  result_.reset(raw);
  const auto status = result_ ? PQresultStatus(result_.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_SINGLE_TUPLE) {
    PgResult failed = std::move(result_);
    end_stream();
    session_->fail(failed.get());
  }
  if (status != PGRES_SINGLE_TUPLE) end_stream();
  columns_.clear();
  column_types_.clear();
  const int fields = PQnfields(result_.get());
  for (int i = 0; i < fields; ++i) {
    column_types_.push_back(PQftype(result_.get(), i));
    columns_.push_back(
        DescribeColumn(PQfname(result_.get(), i), column_types_.back(), PQfmod(result_.get(), i)));
  }
  rows_affected_ = RowsWritten(result_.get());
  row_ = 0;
  if (status == PGRES_SINGLE_TUPLE || (status == PGRES_TUPLES_OK && PQntuples(result_.get()) > 0)) {
    state_ = State::Row;
    return StepResult::Row;
  }
  state_ = State::Done;
  return StepResult::Done;
}

StepResult PgStatement::next_streamed() {
  result_.reset(PQgetResult(session_->conn.get()));
  const auto status = result_ ? PQresultStatus(result_.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_SINGLE_TUPLE) {
    row_ = 0;
    return StepResult::Row;
  }
  state_ = State::Done;
  if (status == PGRES_TUPLES_OK) {
    rows_affected_ = RowsWritten(result_.get());
    end_stream();
    return StepResult::Done;
  }
  // The statement failed halfway (a value it could not compute, a lost connection).
  PgResult failed = std::move(result_);
  end_stream();
  session_->fail(failed.get());
}

void PgStatement::end_stream() noexcept {
  if (!in_stream_) return;
  PGconn* conn = session_->conn.get();
  while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
  in_stream_ = false;
  if (session_->streaming == this) session_->streaming = nullptr;
}

void PgStatement::reset() {
  end_stream();
  result_.reset();
  row_ = -1;
  state_ = State::Ready;
  rows_affected_ = 0;
}

const ColumnInfo& PgStatement::column(int index) const {
  if (index < 0 || index >= column_count())
    session_->raise("", "Column index " + std::to_string(index) + " out of range");
  return columns_[static_cast<std::size_t>(index)];
}

Value PgStatement::value(int index) const {
  const auto& info = column(index);
  if (state_ != State::Row) session_->raise("", "No current row");
  const PGresult* r = result_.get();
  // PQgetvalue gives an empty string for NULL, so NULL must be told apart before the text is read.
  if (PQgetisnull(r, row_, index)) return Value::null();
  const std::string_view text(PQgetvalue(r, row_, index),
                              static_cast<std::size_t>(PQgetlength(r, row_, index)));
  auto value = ReadFieldText(column_types_[static_cast<std::size_t>(index)], text);
  if (!value)
    session_->raise("", "Column '" + info.name + "' holds a value the platform cannot represent: " +
                            std::string(text.substr(0, 40)));
  return std::move(*value);
}

}  // namespace dac
