#include "server/liquidation/array_insert.h"

#include "platform/rtl/exceptions.h"

namespace server::liquidation {
namespace {

// Column C's array is the parameter :A_C, its element U.C.
std::string ArrayName(std::string_view column) { return "A_" + std::string(column); }

}  // namespace

ArrayInsert::ArrayInsert(dac::Connection& db, BatchShape shape, std::vector<dac::Value> shared)
    : db_(db), shape_(std::move(shape)) {
  std::size_t shared_columns = 0;
  for (const auto& column : shape_.columns) {
    if (column.shared)
      ++shared_columns;
    else
      row_columns_.push_back(&column);
  }
  if (shared_columns != shared.size())
    throw rtl::EDatabaseError(u"ArrayInsert: los valores comunes no corresponden a las columnas comunes");
  statement_ = db_.prepare(Sql());
  std::size_t next_shared = 0;
  for (const auto& column : shape_.columns)
    if (column.shared) statement_->bind(column.name, column.type, shared[next_shared++]);
  for (const auto* column : row_columns_) {
    const auto position = statement_->find_param(ArrayName(column->name));
    if (!position) throw rtl::EDatabaseError(u"ArrayInsert: falta un parámetro de columna");
    array_positions_.push_back(*position);
  }
}

ArrayInsert::~ArrayInsert() = default;

std::string ArrayInsert::Sql() const {
  std::string sql = "INSERT INTO ";
  sql += shape_.table;
  sql += " (";
  std::string selected, arrays, elements;
  for (std::size_t c = 0; c < shape_.columns.size(); ++c) {
    const auto& column = shape_.columns[c];
    if (c > 0) {
      sql += ", ";
      selected += ", ";
    }
    sql += column.name;
    if (column.shared) {
      selected += ':';
      selected += column.name;
      continue;
    }
    selected += "U.";
    selected += column.name;
    if (!arrays.empty()) {
      arrays += ", ";
      elements += ", ";
    }
    arrays += ':' + ArrayName(column.name);
    elements += column.name;
  }
  sql += ") SELECT " + selected + " FROM unnest(" + arrays + ") AS U (" + elements + ")";
  if (!shape_.suffix.empty()) {
    sql += ' ';
    sql += shape_.suffix;
  }
  return sql;
}

void ArrayInsert::Insert(std::span<const dac::Value> values) {
  const std::size_t width = row_columns_.size();
  if (width == 0 || values.size() % width != 0)
    throw rtl::EDatabaseError(u"ArrayInsert: el número de valores no corresponde a filas completas");
  if (values.empty()) return;
  const std::size_t rows = values.size() / width;
  for (std::size_t c = 0; c < width; ++c) {
    column_.clear();
    for (std::size_t r = 0; r < rows; ++r) column_.push_back(values[r * width + c]);
    statement_->bind_array_at(array_positions_[c], row_columns_[c]->type, column_);
  }
  try {
    while (statement_->step() == dac::StepResult::Row) {
    }
  } catch (...) {
    statement_->reset();
    throw;
  }
  statement_->reset();
}

}  // namespace server::liquidation
