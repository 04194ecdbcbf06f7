/*
 * Maps data types to protocol names and back by scanning one shared table, so both directions
 * agree.
 */
#include "platform/dac/data_type.h"

#include <array>
#include <utility>

#include "platform/dac/name_compare.h"

namespace dac {
namespace {

// Holds one entry per DataType; a new type needs a line here and a larger array size.
constexpr std::array<std::pair<DataType, std::string_view>, 16> kNames{{
    {DataType::String, "string"},
    {DataType::FixedChar, "fixedchar"},
    {DataType::Memo, "memo"},
    {DataType::SmallInt, "smallint"},
    {DataType::Integer, "integer"},
    {DataType::LargeInt, "largeint"},
    {DataType::Word, "word"},
    {DataType::Float, "float"},
    {DataType::Currency, "currency"},
    {DataType::Bcd, "bcd"},
    {DataType::Date, "date"},
    {DataType::Time, "time"},
    {DataType::DateTime, "datetime"},
    {DataType::Boolean, "boolean"},
    {DataType::AutoInc, "autoinc"},
    {DataType::Blob, "blob"},
}};

}  // namespace

std::string_view DataTypeName(DataType type) noexcept {
  for (const auto& [t, name] : kNames)
    if (t == type) return name;
  // A type without an entry is reported as "string", since this noexcept function raises nothing.
  return "string";
}

std::optional<DataType> ParseDataType(std::string_view name) noexcept {
  for (const auto& [t, n] : kNames)
    if (SameName(n, name)) return t;
  return std::nullopt;
}

}  // namespace dac
