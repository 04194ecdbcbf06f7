#pragma once
// A prepared sqlite3 statement. Internal to the SQLite driver.
#include <memory>
#include <string>
#include <vector>

#include "platform/dac/sqlite/sqlite_session.h"
#include "platform/dac/statement.h"

namespace dac {

class SqliteStatement final : public Statement {
 public:
  // Prepares exactly one statement of `sql`.
  SqliteStatement(std::shared_ptr<SqliteSession> session, std::string_view sql);
  ~SqliteStatement() override;

  const std::string& sql() const override { return sql_; }
  const std::vector<std::string>& param_names() const override { return names_; }
  void bind_at(std::size_t index, DataType type, const Value& value) override;
  using Statement::bind;
  StepResult step() override;
  void reset() override;
  int column_count() const override { return static_cast<int>(columns_.size()); }
  const ColumnInfo& column(int index) const override;
  Value value(int index) const override;
  using Statement::value;
  std::int64_t rows_affected() const override { return rows_affected_; }

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
  };
  struct Param {
    std::vector<int> indexes;  // every ?NNN slot SQLite gave this name (names differing in case)
    bool bound = false;
  };
  enum class State { Ready, Row, Done };

  void collect_params();
  void collect_columns();
  void bind_slot(int index, DataType type, const Value& value);

  // Declared before stmt_ and so destroyed after it: the handle is finalized while this reference
  // still keeps the session alive.
  std::shared_ptr<SqliteSession> session_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
  std::string sql_;
  std::vector<std::string> names_;
  std::vector<Param> params_;
  // Mutable so that const accessors can still change the descriptions.
  mutable std::vector<ColumnInfo> columns_;
  std::vector<bool> declared_;
  State state_ = State::Ready;
  bool typed_from_row_ = false;
  sqlite3_int64 changes_before_ = 0;
  std::int64_t rows_affected_ = 0;
};

}  // namespace dac
