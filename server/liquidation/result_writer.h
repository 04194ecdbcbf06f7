#pragma once
// Writes a run's BP_LIQIN rows, each employee all or nothing and never at another's expense.
// TryWrite is the fast way: one statement per batch (on PostgreSQL per thousands of rows, as
// arrays), nothing else. When it fails, the caller
// rolls its transaction back and gives the same rows to Write, which puts each batch in a
// savepoint and, when a batch fails, its rows one by one in savepoints of their own, so only the
// rows that fail themselves are lost. A row replaces an earlier one of the same company,
// employee and range.
#include <memory>
#include <span>
#include <vector>

#include "platform/dac/connection.h"
#include "server/liquidation/array_insert.h"
#include "server/liquidation/batch_insert.h"
#include "server/liquidation/employee_outcome.h"
#include "server/liquidation_api.h"

namespace server::liquidation {

class ResultWriter {
 public:
  // Rows carry the run's company, range, session and user, `liquidated_at` as FEC_LIQU and the
  // run's number (BP_HILIQ) as RMT_EJEC.
  ResultWriter(dac::Connection& db, const RunInput& run, rtl::TDateTime liquidated_at, rtl::Integer run_id);
  ~ResultWriter();
  ResultWriter(const ResultWriter&) = delete;
  ResultWriter& operator=(const ResultWriter&) = delete;

  struct Failure {
    std::size_t index;    // into the rows given to Write
    rtl::String message;  // the database's
  };

  // Requires: a transaction active on the connection. False when a statement failed: on
  // PostgreSQL the transaction is then unusable until rolled back. Raises when the connection
  // itself is lost.
  bool TryWrite(std::span<const LiquidationRow> rows);
  // Requires: a transaction active on the connection. Returns the rows that were not written.
  // Raises when the connection itself is lost.
  std::vector<Failure> Write(std::span<const LiquidationRow> rows);

  // Rows per statement: many on PostgreSQL, where each statement is a round trip; few on SQLite,
  // where a statement costs little and binding many parameters by name costs more.
  int batch_rows() const noexcept { return batch_rows_; }

 private:
  void Append(const LiquidationRow& row, std::vector<dac::Value>& values) const;
  void Fill(std::span<const LiquidationRow> rows);

  dac::Connection& db_;
  int batch_rows_;
  std::vector<dac::Value> shared_;  // the values every row shares
  BatchInsert insert_;
  std::unique_ptr<ArrayInsert> arrays_;  // PostgreSQL's fast way; none on SQLite
  std::vector<dac::Value> values_;
};

}  // namespace server::liquidation
