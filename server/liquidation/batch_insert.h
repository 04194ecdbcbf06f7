#pragma once
// Inserts many rows with few statements: one INSERT ... VALUES (...), (...) carries up to a
// batch of rows, so a PostgreSQL server is reached once per batch instead of once per row.
// Values are bound, never spliced: row r's column C is the parameter :R<r>_C, a shared column
// the single :C bound once for every row.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dac/connection.h"

namespace server::liquidation {

struct BatchColumn {
  std::string_view name;
  dac::DataType type;
  bool shared = false;  // the same value in every row, given once to the BatchInsert
};

struct BatchShape {
  std::string_view table;
  std::vector<BatchColumn> columns;
  std::string_view suffix = {};  // after the VALUES list, e.g. an ON CONFLICT clause
};

class BatchInsert {
 public:
  // `shared` holds the values of the shared columns, in their order in the shape.
  BatchInsert(dac::Connection& db, BatchShape shape, std::vector<dac::Value> shared, int batch_rows);
  ~BatchInsert();
  BatchInsert(const BatchInsert&) = delete;
  BatchInsert& operator=(const BatchInsert&) = delete;

  // Values per row: the columns that are not shared, in their order in the shape.
  int row_width() const noexcept { return row_width_; }

  // Inserts the rows held in `values` (row after row, row_width() values each), in statements
  // of at most batch_rows rows. A failing statement raises with the database's message; the
  // caller decides what its transaction keeps.
  void Insert(std::span<const dac::Value> values);

  // The text of one INSERT of `rows` rows.
  std::string Sql(int rows) const;

 private:
  struct Prepared;
  Prepared& StatementFor(int rows);

  dac::Connection& db_;
  BatchShape shape_;
  std::vector<dac::Value> shared_;
  int batch_rows_;
  int row_width_ = 0;
  std::map<int, std::unique_ptr<Prepared>> statements_;  // by row count
};

}  // namespace server::liquidation
