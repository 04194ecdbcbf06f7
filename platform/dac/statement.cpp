/*
 * Finds result columns by name on top of the driver's column_count(), column() and value(int).
 * Each lookup scans from the left, so the first of several equally named columns wins.
 */
#include "platform/dac/statement.h"

#include "platform/dac/database_error.h"
#include "platform/dac/name_compare.h"

namespace dac {

Statement::~Statement() = default;

std::optional<int> Statement::find_column(std::string_view name) const {
  const int count = column_count();
  for (int i = 0; i < count; ++i)
    if (SameName(column(i).name, name)) return i;
  return std::nullopt;
}

Value Statement::value(std::string_view name) const {
  const auto index = find_column(name);
  if (!index) ThrowDatabaseError("Field '" + std::string(name) + "' not found");
  return value(*index);
}

}  // namespace dac
