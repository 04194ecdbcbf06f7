#include "server/liquidation/result_writer.h"

#include <algorithm>

#include "platform/dac/name_compare.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace server::liquidation {
namespace {

using dac::DataType;

BatchShape ResultShape() {
  return {"BP_LIQIN",
          {{"COD_EMPR", DataType::SmallInt, true},
           {"COD_EMPL", DataType::Float},
           {"FEC_INIC", DataType::Date, true},
           {"FEC_FINA", DataType::Date, true},
           {"NUM_INSI", DataType::Integer},
           {"PUN_TOTA", DataType::Integer},
           {"PUN_EVAL", DataType::Bcd},
           {"PUN_LIQU", DataType::Bcd},
           {"FEC_LIQU", DataType::DateTime, true},
           {"RMT_IPRO", DataType::Integer, true},
           {"COD_USUA", DataType::String, true},
           {"RMT_EJEC", DataType::Integer, true}},
          "ON CONFLICT (COD_EMPR, COD_EMPL, FEC_INIC, FEC_FINA) DO UPDATE SET NUM_INSI = excluded.NUM_INSI, "
          "PUN_TOTA = excluded.PUN_TOTA, PUN_EVAL = excluded.PUN_EVAL, PUN_LIQU = excluded.PUN_LIQU, "
          "FEC_LIQU = excluded.FEC_LIQU, RMT_IPRO = excluded.RMT_IPRO, COD_USUA = excluded.COD_USUA, "
          "RMT_EJEC = excluded.RMT_EJEC"};
}

std::vector<dac::Value> SharedValues(const RunInput& run, rtl::TDateTime liquidated_at, rtl::Integer run_id) {
  return {dac::Value::integer(run.company),    dac::Value::date(run.period_start),
          dac::Value::date(run.period_end),    dac::Value::timestamp(liquidated_at),
          dac::Value::integer(run.session_id), dac::Value::text(rtl::ToUtf8(rtl::TrimRight(run.user))),
          dac::Value::integer(run_id)};
}

bool IsPostgres(const dac::Connection& db) { return dac::SameName(db.driver_id(), "PG"); }

// Rows per statement on PostgreSQL's fast way: a few hundred kilobytes of parameters.
constexpr std::size_t kArrayRows = 8192;

constexpr std::string_view kBatchSavepoint = "LIQ_LOTE";
constexpr std::string_view kRowSavepoint = "LIQ_EMPL";

}  // namespace

ResultWriter::ResultWriter(dac::Connection& db, const RunInput& run, rtl::TDateTime liquidated_at,
                           rtl::Integer run_id)
    : db_(db),
      batch_rows_(IsPostgres(db) ? 64 : 16),
      shared_(SharedValues(run, liquidated_at, run_id)),
      insert_(db, ResultShape(), shared_, batch_rows_),
      arrays_(IsPostgres(db) ? std::make_unique<ArrayInsert>(db, ResultShape(), shared_) : nullptr) {}

ResultWriter::~ResultWriter() = default;

void ResultWriter::Append(const LiquidationRow& row, std::vector<dac::Value>& values) const {
  values.push_back(dac::Value::real(row.employee));
  values.push_back(dac::Value::integer(row.awards));
  values.push_back(dac::Value::integer(row.points));
  // Null records that no score applied, which differs from a score of 0.
  values.push_back(row.score ? dac::Value::real(*row.score) : dac::Value::null());
  values.push_back(dac::Value::real(static_cast<double>(row.cents) / 100.0));
}

void ResultWriter::Fill(std::span<const LiquidationRow> rows) {
  values_.clear();
  for (const auto& row : rows) Append(row, values_);
}

bool ResultWriter::TryWrite(std::span<const LiquidationRow> rows) {
  // A batch at a time, so that only one batch's values are held however many rows come.
  const auto batch = arrays_ ? kArrayRows : static_cast<std::size_t>(batch_rows_);
  try {
    for (std::size_t first = 0; first < rows.size(); first += batch) {
      Fill(rows.subspan(first, std::min(batch, rows.size() - first)));
      if (arrays_)
        arrays_->Insert(values_);
      else
        insert_.Insert(values_);
    }
    return true;
  } catch (const rtl::Exception&) {
    if (!db_.is_alive()) throw;
    return false;
  }
}

std::vector<ResultWriter::Failure> ResultWriter::Write(std::span<const LiquidationRow> rows) {
  std::vector<Failure> failures;
  const auto width = static_cast<std::size_t>(insert_.row_width());
  const auto batch = static_cast<std::size_t>(batch_rows_);
  for (std::size_t first = 0; first < rows.size(); first += batch) {
    const auto part = rows.subspan(first, std::min(batch, rows.size() - first));
    Fill(part);
    db_.savepoint(kBatchSavepoint);
    try {
      insert_.Insert(values_);
      db_.release(kBatchSavepoint);
      continue;
    } catch (const rtl::Exception&) {
      if (!db_.is_alive()) throw;
      db_.rollback_to(kBatchSavepoint);
      // Rolling back to a savepoint leaves it in place, so it is released as well before the rows
      // are replayed.
      db_.release(kBatchSavepoint);
    }
    for (std::size_t i = 0; i < part.size(); ++i) {
      db_.savepoint(kRowSavepoint);
      try {
        // values_ still holds the whole batch, five values per row, so row 2 of the part is the
        // slice from index 10 to 14.
        insert_.Insert(std::span<const dac::Value>(values_).subspan(i * width, width));
        db_.release(kRowSavepoint);
      } catch (const rtl::Exception& error) {
        if (!db_.is_alive()) throw;
        db_.rollback_to(kRowSavepoint);
        db_.release(kRowSavepoint);
        // The index counts from the start of the caller's rows: with batches of 16, row 3 of the
        // second batch is reported as 19.
        failures.push_back({first + i, error.Message()});
      }
    }
  }
  return failures;
}

}  // namespace server::liquidation
