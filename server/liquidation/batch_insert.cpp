#include "server/liquidation/batch_insert.h"

#include <algorithm>
#include <unordered_map>

#include "platform/dac/name_compare.h"

#include "platform/rtl/exceptions.h"

namespace server::liquidation {
namespace {

// Row r's parameters are :R<r>_<COLUMN>.
std::string RowPrefix(int row) { return 'R' + std::to_string(row) + '_'; }

}  // namespace

struct BatchInsert::Prepared {
  std::unique_ptr<dac::Statement> statement;
  std::vector<std::size_t> positions;  // of the per-row parameters, row after row
};

// Only the number of shared values is checked, so their order must follow the shape's. The shape
// holds string views, so the table, column and suffix texts must outlive this object.
BatchInsert::BatchInsert(dac::Connection& db, BatchShape shape, std::vector<dac::Value> shared,
                         int batch_rows)
    : db_(db), shape_(std::move(shape)), shared_(std::move(shared)), batch_rows_(std::max(1, batch_rows)) {
  std::size_t shared_columns = 0;
  for (const auto& column : shape_.columns) column.shared ? ++shared_columns : ++row_width_;
  if (shared_columns != shared_.size())
    throw rtl::EDatabaseError(u"BatchInsert: los valores comunes no corresponden a las columnas comunes");
}

BatchInsert::~BatchInsert() = default;

std::string BatchInsert::Sql(int rows) const {
  std::string sql = "INSERT INTO ";
  sql += shape_.table;
  sql += " (";
  for (std::size_t c = 0; c < shape_.columns.size(); ++c) {
    if (c > 0) sql += ", ";
    sql += shape_.columns[c].name;
  }
  sql += ") VALUES ";
  // With a shared COD_EMPR and a per-row COD_EMPL, two rows give (:COD_EMPR, :R0_COD_EMPL),
  // (:COD_EMPR, :R1_COD_EMPL).
  for (int r = 0; r < rows; ++r) {
    sql += r > 0 ? ", (" : "(";
    for (std::size_t c = 0; c < shape_.columns.size(); ++c) {
      const auto& column = shape_.columns[c];
      if (c > 0) sql += ", ";
      sql += ':';
      if (!column.shared) sql += RowPrefix(r);
      sql += column.name;
    }
    sql += ')';
  }
  if (!shape_.suffix.empty()) {
    sql += ' ';
    sql += shape_.suffix;
  }
  return sql;
}

BatchInsert::Prepared& BatchInsert::StatementFor(int rows) {
  auto& slot = statements_[rows];
  if (slot) return *slot;
  auto prepared = std::make_unique<Prepared>();
  prepared->statement = db_.prepare(Sql(rows));
  std::size_t next_shared = 0;
  for (const auto& column : shape_.columns)
    if (column.shared) prepared->statement->bind(column.name, column.type, shared_[next_shared++]);
  // Names are looked up once here; every batch after binds by position.
  std::unordered_map<std::string, std::size_t> position_of;
  const auto& names = prepared->statement->param_names();
  for (std::size_t k = 0; k < names.size(); ++k) position_of.emplace(dac::UpperAscii(names[k]), k);
  prepared->positions.reserve(static_cast<std::size_t>(rows * row_width_));
  for (int r = 0; r < rows; ++r)
    for (const auto& column : shape_.columns)
      if (!column.shared)
        prepared->positions.push_back(
            position_of.at(dac::UpperAscii(RowPrefix(r) + std::string(column.name))));
  slot = std::move(prepared);
  return *slot;
}

void BatchInsert::Insert(std::span<const dac::Value> values) {
  const auto width = static_cast<std::size_t>(row_width_);
  if (width == 0 || values.size() % width != 0)
    throw rtl::EDatabaseError(u"BatchInsert: el número de valores no corresponde a filas completas");
  std::size_t row = 0;
  const std::size_t rows = values.size() / width;
  while (row < rows) {
    const int count =
        static_cast<int>(std::min<std::size_t>(rows - row, static_cast<std::size_t>(batch_rows_)));
    auto& prepared = StatementFor(count);
    std::size_t position = 0;
    for (int r = 0; r < count; ++r) {
      const auto* rowValues = &values[(row + static_cast<std::size_t>(r)) * width];
      std::size_t v = 0;
      for (const auto& column : shape_.columns)
        if (!column.shared)
          prepared.statement->bind_at(prepared.positions[position++], column.type, rowValues[v++]);
    }
    try {
      while (prepared.statement->step() == dac::StepResult::Row) {
      }
    } catch (...) {
      prepared.statement->reset();
      throw;
    }
    prepared.statement->reset();
    row += static_cast<std::size_t>(count);
  }
}

}  // namespace server::liquidation
