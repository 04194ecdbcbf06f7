#pragma once
// One prepared SQL statement of a connection: parameters bound by :NAME, rows read by step().
// A statement keeps its connection's session alive, but is used by one thread at a time, the
// same one as its connection.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"
#include "platform/dac/data_type.h"
#include "platform/dac/value.h"

namespace dac {

enum class StepResult { Row, Done };

struct ColumnInfo {
  std::string name;  // as the database spells it (PostgreSQL folds unquoted names to lower case)
  DataType type = DataType::String;
  int size = 0;       // characters of a sized string column, 0 otherwise
  int precision = 0;  // of a decimal column
  int scale = 0;
};

class PLATFORM_API Statement {
 public:
  virtual ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The text as given to prepare().
  virtual const std::string& sql() const = 0;

  // Distinct :NAMEs in order of first appearance, spelled as first written (without ':').
  virtual const std::vector<std::string>& param_names() const = 0;
  // Gives every occurrence of :NAME (case-insensitive) this value with this declared type; the
  // value is converted to the type here, so a mismatch fails at once. A null value keeps its
  // type (":P IS NULL" works). Binding rewinds a statement that is being read.
  // Raises rtl::EDatabaseError "Parameter 'X' not found" for an unknown name.
  void bind(std::string_view name, DataType type, const Value& value);
  // The same for param_names()[index], without looking the name up: a statement bound many times
  // (a multi-row INSERT of hundreds of parameters) finds its positions once. Raises
  // rtl::EDatabaseError for an index past the names.
  virtual void bind_at(std::size_t index, DataType type, const Value& value) = 0;
  // Gives param_names()[index] the list `values` as one array of `type` (nulls allowed, each
  // value converted as bind_at converts it), so that one statement takes many rows through
  // unnest(). Only PostgreSQL has arrays; other drivers raise rtl::EDatabaseError.
  virtual void bind_array_at(std::size_t index, DataType type, std::span<const Value> values);
  // The index of :NAME in param_names(), without regard to case.
  std::optional<std::size_t> find_param(std::string_view name) const;

  // Runs the statement on the first call (every parameter must be bound), then moves to the
  // next row. After Done it keeps answering Done until reset().
  virtual StepResult step() = 0;
  // Rewinds for another run; bindings are kept.
  virtual void reset() = 0;

  // Asks for the rows to come from the database as they are read, not all at the first step():
  // a result of millions of rows then takes no more memory than one. Until its last row is read
  // (or reset() reads the rest away), the connection runs no other statement. Call before the
  // first step(); SQLite always reads this way.
  virtual void stream_rows() {}

  // Result columns; complete once the statement has run (after the first step()).
  virtual int column_count() const = 0;
  virtual const ColumnInfo& column(int index) const = 0;
  // Index of a column by name, without regard to case.
  std::optional<int> find_column(std::string_view name) const;
  // Value of a column of the current row; requires that the last step() gave Row.
  virtual Value value(int index) const = 0;
  // Raises rtl::EDatabaseError "Field 'X' not found" for an unknown name.
  Value value(std::string_view name) const;

  // Rows inserted, updated or deleted by the run; valid once step() has given Done.
  virtual std::int64_t rows_affected() const = 0;

 protected:
  Statement() = default;
};

}  // namespace dac
