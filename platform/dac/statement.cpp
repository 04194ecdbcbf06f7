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

std::optional<std::size_t> Statement::find_param(std::string_view name) const {
  const auto& names = param_names();
  for (std::size_t k = 0; k < names.size(); ++k)
    if (SameName(names[k], name)) return k;
  return std::nullopt;
}

void Statement::bind(std::string_view name, DataType type, const Value& value) {
  const auto index = find_param(name);
  if (!index) ThrowDatabaseError("Parameter '" + std::string(name) + "' not found");
  bind_at(*index, type, value);
}

void Statement::bind_array_at(std::size_t /*index*/, DataType /*type*/, std::span<const Value> /*values*/) {
  ThrowDatabaseError("This database takes no array parameters");
}

Value Statement::value(std::string_view name) const {
  const auto index = find_column(name);
  if (!index) ThrowDatabaseError("Field '" + std::string(name) + "' not found");
  return value(*index);
}

}  // namespace dac
