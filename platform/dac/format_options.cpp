/*
 * Chooses the field type for a database column: a fixed natural type first, then at most one
 * replacement from the map rules.
 */
#include "platform/dac/format_options.h"

namespace dac {

using namespace data;

TFieldType NaturalFieldType(const ColumnInfo& column) noexcept {
  switch (column.type) {
    case DataType::String:
      return ftWideString;
    case DataType::FixedChar:
      return ftFixedChar;
    case DataType::Memo:
      return ftMemo;
    case DataType::SmallInt:
      return ftSmallint;
    case DataType::Integer:
      return ftInteger;
    case DataType::LargeInt:
      return ftLargeint;
    case DataType::Word:
      return ftWord;
    case DataType::Float:
      return ftFloat;
    case DataType::Currency:
      return ftCurrency;
    case DataType::Bcd:
      // Precision 18 still gives ftBCD; 19, or 0 for an undeclared precision, gives ftFMTBcd.
      return column.precision > 0 && column.precision <= 18 ? ftBCD : ftFMTBcd;
    case DataType::Date:
      return ftDate;
    case DataType::Time:
      return ftTime;
    case DataType::DateTime:
      return ftTimeStamp;
    case DataType::Boolean:
      return ftBoolean;
    case DataType::AutoInc:
      return ftAutoInc;
    case DataType::Blob:
      return ftBlob;
  }
  return ftWideString;
}

TFieldType MappedFieldType(const ColumnInfo& column, const std::vector<TADMapRule>& rules) noexcept {
  const TFieldType natural = NaturalFieldType(column);
  // Rules are matched against the natural type only and do not chain: with A to B followed by B to
  // C, a column of type A ends as B. Their order matters when two share a source.
  for (const TADMapRule& rule : rules)
    if (rule.SourceDataType == natural) return rule.TargetDataType;
  return natural;
}

}  // namespace dac
