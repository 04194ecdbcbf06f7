/*
 * Stores a parameter's value as a variant beside its declared type and converts it on reading. The
 * typed setters replace both together, whereas SetValue settles the type only while none is
 * declared. The readers go through IsNull first, so a parameter without a value never reaches a
 * variant conversion.
 */
#include "platform/data/param.h"

#include "platform/rtl/datetime.h"

namespace data {

// The variant's kind alone decides, not its content: text gives ftString whatever its length, and
// a date gives ftDateTime even without a time part.
TFieldType FieldTypeOfVariant(const ole::Variant& v) noexcept {
  switch (v.VarType()) {
    case ole::varSmallint:
      return ftSmallint;
    case ole::varInteger:
      return ftInteger;
    case ole::varInt64:
      return ftLargeint;
    case ole::varDouble:
      return ftFloat;
    case ole::varCurrency:
      return ftCurrency;
    case ole::varDate:
      return ftDateTime;
    case ole::varBoolean:
      return ftBoolean;
    case ole::varOleStr:
      return ftString;
    default:
      return ftUnknown;
  }
}

void TParam::SetValue(const ole::Variant& v) {
  // After a first integer the type stays ftInteger even if text is assigned later. A Null maps to
  // ftUnknown, so the next real value can still set the type.
  if (dataType_ == ftUnknown) dataType_ = FieldTypeOfVariant(v);
  value_ = v;
}

rtl::String TParam::AsString() const { return IsNull() ? rtl::String() : value_.AsString(); }
rtl::Integer TParam::AsInteger() const { return IsNull() ? 0 : value_.AsInteger(); }
rtl::SmallInt TParam::AsSmallInt() const { return IsNull() ? rtl::SmallInt(0) : value_.AsSmallInt(); }
double TParam::AsFloat() const { return IsNull() ? 0.0 : value_.AsDouble(); }
rtl::Currency TParam::AsCurrency() const { return IsNull() ? rtl::Currency{} : value_.AsCurrency(); }
rtl::TDateTime TParam::AsDateTime() const { return IsNull() ? 0.0 : value_.AsDateTime(); }
bool TParam::AsBoolean() const { return !IsNull() && value_.AsBoolean(); }

void TParam::SetAsString(rtl::StringView v) {
  // A fixed-length declaration survives, as it also describes text; other types become ftString.
  if (dataType_ != ftFixedChar) dataType_ = ftString;
  value_ = ole::Variant(v);
}

void TParam::SetAsMemo(rtl::StringView v) {
  dataType_ = ftMemo;
  value_ = ole::Variant(v);
}

void TParam::SetAsInteger(rtl::Integer v) {
  dataType_ = ftInteger;
  value_ = ole::Variant(v);
}

void TParam::SetAsSmallInt(rtl::SmallInt v) {
  dataType_ = ftSmallint;
  value_ = ole::Variant(v);
}

void TParam::SetAsLargeInt(rtl::Int64 v) {
  dataType_ = ftLargeint;
  value_ = ole::Variant(v);
}

void TParam::SetAsFloat(double v) {
  dataType_ = ftFloat;
  value_ = ole::Variant(v);
}

void TParam::SetAsCurrency(rtl::Currency v) {
  dataType_ = ftCurrency;
  value_ = ole::Variant(v);
}

void TParam::SetAsDateTime(rtl::TDateTime v) {
  dataType_ = ftDateTime;
  value_ = ole::VarFromDateTime(v);
}

void TParam::SetAsDate(rtl::TDateTime v) {
  dataType_ = ftDate;
  // The time of day is dropped before storing, so 45000.75 is kept as 45000.
  value_ = ole::VarFromDateTime(rtl::DateOf(v));
}

void TParam::SetAsBoolean(bool v) {
  dataType_ = ftBoolean;
  value_ = ole::Variant(v);
}

}  // namespace data
