#pragma once
// Inserts many rows with one statement on PostgreSQL: each column that is not shared goes as one
// array parameter, and INSERT ... SELECT ... FROM unnest(...) makes the rows of them. Against
// a multi-row VALUES list the server plans and starts one statement per thousands of rows
// instead of one per few dozen. Values are bound, never spliced.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/dac/connection.h"
#include "server/liquidation/batch_insert.h"

namespace server::liquidation {

class ArrayInsert {
 public:
  // The shape and shared values as for BatchInsert; `db` must take array parameters.
  ArrayInsert(dac::Connection& db, BatchShape shape, std::vector<dac::Value> shared);
  ~ArrayInsert();
  ArrayInsert(const ArrayInsert&) = delete;
  ArrayInsert& operator=(const ArrayInsert&) = delete;

  // Values per row, as BatchInsert::row_width().
  int row_width() const noexcept { return static_cast<int>(row_columns_.size()); }

  // Inserts the rows held in `values` (row after row, row_width() values each) with one
  // statement. A failing statement raises with the database's message.
  void Insert(std::span<const dac::Value> values);

  // The statement's text.
  std::string Sql() const;

 private:
  dac::Connection& db_;
  BatchShape shape_;
  std::vector<const BatchColumn*> row_columns_;  // in shape order
  std::unique_ptr<dac::Statement> statement_;
  std::vector<std::size_t> array_positions_;  // of each row column's parameter
  std::vector<dac::Value> column_;            // one column's values, reused
};

}  // namespace server::liquidation
