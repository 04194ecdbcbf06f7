#pragma once
// A statement on a PostgreSQL connection. It is prepared on the server at its first run, when
// the declared types of its parameters are known, and again only if those types change.
// Internal to the PostgreSQL driver.
#include <memory>
#include <string>
#include <vector>

#include "platform/dac/postgres/pg_session.h"
#include "platform/dac/statement.h"

namespace dac {

class PgStatement final : public Statement {
 public:
  // A statement used Once runs unnamed, without a server-side prepared statement to keep.
  enum class Use { Repeatedly, Once };
  PgStatement(std::shared_ptr<PgSession> session, std::string_view sql, Use use = Use::Repeatedly);
  ~PgStatement() override;

  const std::string& sql() const override { return sql_; }
  const std::vector<std::string>& param_names() const override { return names_; }
  void bind_at(std::size_t index, DataType type, const Value& value) override;
  void bind_array_at(std::size_t index, DataType type, std::span<const Value> values) override;
  using Statement::bind;
  StepResult step() override;
  void reset() override;
  void stream_rows() override { streamed_ = true; }
  int column_count() const override { return static_cast<int>(columns_.size()); }
  const ColumnInfo& column(int index) const override;
  Value value(int index) const override;
  using Statement::value;
  std::int64_t rows_affected() const override { return rows_affected_; }

 private:
  struct Binding {
    bool bound = false;
    DataType type = DataType::String;
    Value value;  // of an array: its literal, as text
    bool array = false;
  };
  enum class State { Ready, Row, Done };

  void prepare_on_server(const std::vector<Oid>& types);
  StepResult run();
  // Takes the run's first result (all of it, or its first streamed row).
  StepResult take_first(PGresult* result);
  StepResult next_streamed();
  // Reads away what a streamed run has not delivered, so the connection is free again.
  void end_stream() noexcept;

  std::shared_ptr<PgSession> session_;
  Use use_;
  std::string sql_;
  std::string server_text_;  // with $n in place of :NAME
  std::vector<std::string> names_;
  std::vector<Binding> bindings_;
  std::string server_name_;  // empty until prepared
  std::vector<Oid> server_types_;
  PgResult result_;
  int row_ = -1;
  std::vector<ColumnInfo> columns_;
  std::vector<Oid> column_types_;
  State state_ = State::Ready;
  std::int64_t rows_affected_ = 0;
  bool streamed_ = false;   // stream_rows() was asked
  bool in_stream_ = false;  // libpq still holds results of the current run
};

}  // namespace dac
