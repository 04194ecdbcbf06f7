#pragma once
// How a connection or a query turns the database's column types into field types: each column
// gets its natural field type, then the first map rule whose source is that type replaces it.
#include <vector>

#include "platform/api.h"
#include "platform/dac/statement.h"
#include "platform/data/field_type.h"

namespace dac {

struct TADMapRule {
  data::TFieldType SourceDataType = data::ftUnknown;
  data::TFieldType TargetDataType = data::ftUnknown;
  friend bool operator==(const TADMapRule&, const TADMapRule&) = default;
};

struct TADFormatOptions {
  // A query with OwnMapRules uses its own rules; otherwise those of its connection.
  bool OwnMapRules = false;
  std::vector<TADMapRule> MapRules;
};

// The field type a column has before any rule: text as wide strings, decimals as BCD (formatted
// BCD beyond 18 digits or without a declared precision), date-times as time stamps.
PLATFORM_API data::TFieldType NaturalFieldType(const ColumnInfo& column) noexcept;
// The natural type after the first rule that matches it.
PLATFORM_API data::TFieldType MappedFieldType(const ColumnInfo& column,
                                              const std::vector<TADMapRule>& rules) noexcept;

}  // namespace dac
