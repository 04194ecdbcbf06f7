/*
 * Sorts the field types into families, by which TField picks its conversions, and gives each type
 * a name for display. The text, integer, float and date families do not overlap. ftBoolean, ftBlob
 * and ftUnknown belong to none of them, so callers test for those directly.
 */
#include "platform/data/field_type.h"

namespace data {

bool IsSizedStringType(TFieldType t) noexcept {
  return t == ftString || t == ftFixedChar || t == ftWideString;
}

bool IsStringType(TFieldType t) noexcept { return IsSizedStringType(t) || t == ftMemo || t == ftWideMemo; }

bool IsIntegerType(TFieldType t) noexcept {
  return t == ftSmallint || t == ftInteger || t == ftLargeint || t == ftWord || t == ftAutoInc;
}

// ftBCD is included although TField stores it as Currency, so code that builds stored values has
// to test for ftBCD first.
bool IsFloatType(TFieldType t) noexcept {
  return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}

bool IsDateTimeType(TFieldType t) noexcept {
  return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}

rtl::String FieldTypeName(TFieldType t) {
  switch (t) {
    case ftUnknown:
      return u"Unknown";
    case ftString:
      return u"String";
    case ftFixedChar:
      return u"FixedChar";
    case ftWideString:
      return u"WideString";
    case ftMemo:
      return u"Memo";
    case ftWideMemo:
      return u"WideMemo";
    case ftSmallint:
      return u"Smallint";
    case ftInteger:
      return u"Integer";
    case ftLargeint:
      return u"Largeint";
    case ftWord:
      return u"Word";
    case ftAutoInc:
      return u"AutoInc";
    case ftFloat:
      return u"Float";
    case ftCurrency:
      return u"Currency";
    case ftBCD:
      return u"BCD";
    case ftFMTBcd:
      return u"FMTBcd";
    case ftDate:
      return u"Date";
    case ftTime:
      return u"Time";
    case ftDateTime:
      return u"DateTime";
    case ftTimeStamp:
      return u"TimeStamp";
    case ftBoolean:
      return u"Boolean";
    case ftBlob:
      return u"Blob";
  }
  // Reached only by a value that matches no case above.
  return u"Unknown";
}

}  // namespace data
