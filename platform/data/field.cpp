#include "platform/data/field.h"

#include <cmath>
#include <limits>

#include "platform/data/data_set.h"
#include "platform/data/database_error.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/datetime_parse.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/strings.h"

namespace data {

using rtl::String;
using rtl::StringView;

namespace {

struct IntegerRange {
  rtl::Int64 low;
  rtl::Int64 high;
};

// ftInteger and ftAutoInc take the default branch. Call it for integer types only, since a type of
// another family would get that range too.
IntegerRange RangeOf(TFieldType t) {
  switch (t) {
    case ftSmallint:
      return {std::numeric_limits<rtl::SmallInt>::min(), std::numeric_limits<rtl::SmallInt>::max()};
    case ftWord:
      return {0, std::numeric_limits<rtl::Word>::max()};
    case ftLargeint:
      return {std::numeric_limits<rtl::Int64>::min(), std::numeric_limits<rtl::Int64>::max()};
    default:
      return {std::numeric_limits<rtl::Integer>::min(), std::numeric_limits<rtl::Integer>::max()};
  }
}

String Quoted(StringView s) {
  String quoted;
  quoted.reserve(s.size() + 2);
  quoted.push_back(u'\'');
  quoted.append(s);
  quoted.push_back(u'\'');
  return quoted;
}

}  // namespace

TField::TField(TDataSet* dataSet, String fieldName, TFieldType dataType, int size, bool required)
    : dataSet_(dataSet),
      fieldName_(std::move(fieldName)),
      dataType_(dataType),
      size_(size),
      required_(required) {}

TField::~TField() = default;

int TField::Index() const noexcept { return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1; }

int TField::DisplayWidth() const noexcept {
  // A width that was set wins, 0 included, because only a negative value means unset. Otherwise an
  // ftString of size 30 gives 30 and one without a size gives 20, while memo types fall through to
  // 10.
  if (displayWidth_ >= 0) return displayWidth_;
  switch (dataType_) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
      return size_ > 0 ? size_ : 20;
    case ftSmallint:
      return 6;
    case ftWord:
      return 5;
    case ftInteger:
    case ftAutoInc:
      return 11;
    case ftLargeint:
      return 15;
    case ftDateTime:
    case ftTimeStamp:
      return 18;
    case ftBoolean:
      return 5;
    default:
      return 10;
  }
}

// --- reading ---

ole::Variant TField::Value() const {
  // While OnValidate runs, the handler sees the new value here although the row still holds the
  // old one.
  if (validating_) return *validating_;
  const ole::Variant* v = dataSet_ ? dataSet_->CurrentValue(column_) : nullptr;
  // Empty is turned into Null, so the typed readers need to test IsNull alone.
  if (!v || v->IsEmpty()) return ole::Variant::Null();
  return *v;
}

// Follows the same lookup as Value but tests the variant in place, without copying it. The two
// must agree on which value is current.
bool TField::IsNull() const {
  if (validating_) return validating_->IsNull() || validating_->IsEmpty();
  const ole::Variant* v = dataSet_ ? dataSet_->CurrentValue(column_) : nullptr;
  return !v || v->IsNull() || v->IsEmpty();
}

// Does not return, which lets the Coerce methods end in this call without a return statement after
// it.
void TField::AccessError(const char16_t* typeName) const {
  DatabaseError(u"Cannot access field '" + DisplayName() + u"' as type " + typeName);
}

String TField::AsString() const {
  const ole::Variant v = Value();
  if (v.IsNull()) return {};
  switch (dataType_) {
    case ftDate:
      return rtl::DateToStr(v.AsDateTime());
    case ftTime:
      return rtl::TimeToStr(v.AsDateTime());
    case ftDateTime:
    case ftTimeStamp:
      return rtl::DateTimeToStr(v.AsDateTime());
    // ftBCD is stored as Currency and formatted as such. ftCurrency, despite its name, is stored
    // as a double and belongs with the floats below.
    case ftBCD:
      return rtl::CurrToStr(v.AsCurrency());
    case ftFloat:
    case ftCurrency:
    case ftFMTBcd:
      return rtl::FloatToStr(v.AsDouble());
    default:
      return v.AsString();  // text as it is, integers in decimal, "True"/"False"
  }
}

rtl::Integer TField::AsInteger() const {
  if (IsStringType(dataType_)) return rtl::StrToInt(AsString());
  // The type is tested before the value is read, so a date field raises here even when it is null.
  if (!IsIntegerType(dataType_) && !IsFloatType(dataType_)) AccessError(u"Integer");
  const ole::Variant v = Value();
  return v.IsNull() ? 0 : v.AsInteger();
}

rtl::Int64 TField::AsLargeInt() const {
  if (IsStringType(dataType_)) return rtl::StrToInt64(AsString());
  if (!IsIntegerType(dataType_) && !IsFloatType(dataType_)) AccessError(u"LargeInt");
  const ole::Variant v = Value();
  return v.IsNull() ? 0 : v.AsInt64();
}

double TField::AsFloat() const {
  if (IsStringType(dataType_)) return static_cast<double>(rtl::StrToFloat(AsString()));
  // Wider than the integer readers: date and time fields pass and read as their day count, where
  // noon adds 0.5.
  if (dataType_ == ftBoolean || dataType_ == ftBlob) AccessError(u"Float");
  const ole::Variant v = Value();
  return v.IsNull() ? 0.0 : v.AsDouble();
}

rtl::Currency TField::AsCurrency() const {
  if (IsStringType(dataType_)) return rtl::StrToCurr(AsString());
  if (!IsIntegerType(dataType_) && !IsFloatType(dataType_)) AccessError(u"Currency");
  const ole::Variant v = Value();
  return v.IsNull() ? rtl::Currency{} : v.AsCurrency();
}

rtl::TDateTime TField::AsDateTime() const {
  if (IsStringType(dataType_)) return rtl::StrToDateTime(AsString());
  if (!IsDateTimeType(dataType_)) AccessError(u"DateTime");
  const ole::Variant v = Value();
  return v.IsNull() ? 0.0 : v.AsDateTime();
}

bool TField::AsBoolean() const {
  // Only the first letter counts: "Yes" and "t" read as True, "1" and an empty text as False.
  if (IsStringType(dataType_)) {
    const String s = AsString();
    return !s.empty() && (s[0] == u'Y' || s[0] == u'y' || s[0] == u'T' || s[0] == u't');
  }
  if (dataType_ != ftBoolean) AccessError(u"Boolean");
  const ole::Variant v = Value();
  return !v.IsNull() && v.AsBoolean();
}

String TField::DisplayText() const {
  if (dataType_ == ftMemo || dataType_ == ftWideMemo) return IsNull() ? u"(memo)" : u"(MEMO)";
  if (dataType_ == ftBlob) return IsNull() ? u"(blob)" : u"(BLOB)";
  return AsString();
}

// --- conversion to the stored form ---

ole::Variant TField::CoerceInteger(rtl::Int64 v) const {
  if (IsStringType(dataType_) || dataType_ == ftBlob) return CoerceText(rtl::IntToStr(v));
  if (IsIntegerType(dataType_)) {
    // The range is checked on the 64-bit value, before narrowing. Without that, 40000 written to
    // an ftSmallint field would wrap to -25536 instead of raising.
    const IntegerRange r = RangeOf(dataType_);
    if (v < r.low || v > r.high)
      DatabaseError(rtl::IntToStr(v) + u" is not a valid value for field '" + DisplayName() +
                    u"'. The allowed range is " + rtl::IntToStr(r.low) + u" to " + rtl::IntToStr(r.high));
    if (dataType_ == ftSmallint) return ole::Variant(static_cast<rtl::SmallInt>(v));
    if (dataType_ == ftLargeint) return ole::Variant(v);
    // ftWord is stored as a 32-bit Integer along with ftInteger and ftAutoInc, as its upper
    // values, such as 65535, do not fit a SmallInt.
    return ole::Variant(static_cast<rtl::Integer>(v));
  }
  if (dataType_ == ftBCD) return ole::Variant(ole::Variant(v).AsCurrency());
  if (IsFloatType(dataType_)) return ole::Variant(static_cast<double>(v));
  // Date and time fields end up here as well: a whole number is refused as a day count, although
  // CoerceFloat accepts 45000.0 for them.
  AccessError(u"Integer");
}

ole::Variant TField::CoerceFloat(double v) const {
  if (IsStringType(dataType_) || dataType_ == ftBlob) return CoerceText(rtl::FloatToStr(v));
  // Whole numbers are reached by the platform's rounding (ties to even), range-checked.
  if (IsIntegerType(dataType_)) return CoerceInteger(ole::Variant(v).AsInt64());
  if (dataType_ == ftBCD) return ole::Variant(ole::Variant(v).AsCurrency());
  if (IsFloatType(dataType_)) return ole::Variant(v);
  if (IsDateTimeType(dataType_)) return CoerceDateTime(v);
  AccessError(u"Float");
}

ole::Variant TField::CoerceDateTime(rtl::TDateTime v) const {
  if (IsStringType(dataType_)) return CoerceText(rtl::DateTimeToStr(v));
  // The part that the type does not hold is dropped. From 45000.75, ftDate keeps 45000, ftTime
  // keeps 0.75 and the combined types keep both.
  switch (dataType_) {
    case ftDate:
      return ole::VarFromDateTime(rtl::DateOf(v));
    case ftTime:
      return ole::VarFromDateTime(rtl::TimeOf(v));
    case ftDateTime:
    case ftTimeStamp:
      return ole::VarFromDateTime(v);
    default:
      AccessError(u"DateTime");
  }
}

ole::Variant TField::CoerceBoolean(bool v) const {
  // One letter fits any sized text field, and AsBoolean reads it back by that same letter.
  if (IsStringType(dataType_)) return CoerceText(v ? u"T" : u"F");
  if (dataType_ != ftBoolean) AccessError(u"Boolean");
  return ole::Variant(v);
}

ole::Variant TField::CoerceText(StringView s) const {
  // Text and blob fields must be handled before the empty test below, so that an empty text stays
  // an empty string for them instead of becoming Null. Only the sized types are cut: with size 3,
  // "abcd" is stored as "abc", while a memo keeps it whole.
  if (IsStringType(dataType_) || dataType_ == ftBlob) {
    if (IsSizedStringType(dataType_) && size_ > 0 && s.size() > static_cast<size_t>(size_))
      s = s.substr(0, static_cast<size_t>(size_));
    return ole::Variant(String(s));
  }
  if (s.empty()) return ole::Variant::Null();
  if (IsIntegerType(dataType_)) {
    // Parsed at full 64-bit width, so "70000" for an ftSmallint field gets CoerceInteger's message
    // with the allowed range, not the one for text that is no integer.
    rtl::Int64 v = 0;
    if (!rtl::TryStrToInt64(s, v))
      DatabaseError(Quoted(s) + u" is not a valid integer value for field '" + DisplayName() + u"'");
    return CoerceInteger(v);
  }
  if (dataType_ == ftBCD) {
    // Goes straight to Currency, so the decimal digits never pass through a binary double.
    rtl::Currency c;
    if (!rtl::TryStrToCurr(s, c))
      DatabaseError(Quoted(s) + u" is not a valid floating point value for field '" + DisplayName() + u"'");
    return ole::Variant(c);
  }
  if (IsFloatType(dataType_)) {
    // A text can fit Extended and still overflow the double that is stored, so finiteness is
    // tested after narrowing.
    rtl::Extended v = 0;
    if (!rtl::TryStrToFloat(s, v) || !std::isfinite(static_cast<double>(v)))
      DatabaseError(Quoted(s) + u" is not a valid floating point value for field '" + DisplayName() + u"'");
    return ole::Variant(static_cast<double>(v));
  }
  switch (dataType_) {
    case ftDate:
      return CoerceDateTime(rtl::StrToDate(s));
    case ftTime:
      return CoerceDateTime(rtl::StrToTime(s));
    case ftDateTime:
    case ftTimeStamp:
      return CoerceDateTime(rtl::StrToDateTime(s));
    default:
      break;
  }
  if (dataType_ == ftBoolean) {
    // A prefix of either word, in any letter case.
    const auto isPrefixOf = [&](StringView word) {
      return s.size() <= word.size() && rtl::SameText(s, word.substr(0, s.size()));
    };
    // "f" and "FAL" give False, "tr" gives True. An empty text would be a prefix of both words,
    // but it has already returned Null above.
    if (isPrefixOf(u"False")) return ole::Variant(false);
    if (isPrefixOf(u"True")) return ole::Variant(true);
    DatabaseError(Quoted(s) + u" is not a valid boolean value for field '" + DisplayName() + u"'");
  }
  AccessError(u"String");
}

ole::Variant TField::Coerce(const ole::Variant& v) const {
  // Null passes for every type, even on a required field; Required is not looked at here.
  if (v.IsNull() || v.IsEmpty()) return ole::Variant::Null();
  if (IsStringType(dataType_) || dataType_ == ftBlob) return CoerceText(v.AsString());
  if (IsIntegerType(dataType_)) {
    // Text goes through the variant rules here, as an assigned variant does.
    return CoerceInteger(dataType_ == ftLargeint ? v.AsInt64() : v.AsInteger());
  }
  // Must come before the float test, which ftBCD also meets and which would take the value through
  // a double.
  if (dataType_ == ftBCD) return ole::Variant(v.AsCurrency());
  if (IsFloatType(dataType_)) return CoerceFloat(v.AsDouble());
  if (IsDateTimeType(dataType_)) return CoerceDateTime(v.AsDateTime());
  if (dataType_ == ftBoolean) return ole::Variant(v.AsBoolean());
  AccessError(u"Variant");
}

bool TField::HoldsAsIs(const ole::Variant& v) const noexcept {
  if (!IsStringType(dataType_)) return false;
  const rtl::String* text = ole::VarStringOf(v);
  return text != nullptr &&
         (!IsSizedStringType(dataType_) || size_ <= 0 || text->size() <= static_cast<size_t>(size_));
}

// --- writing ---

void TField::Store(ole::Variant v) { dataSet_->WriteValue(*this, std::move(v)); }

void TField::SetValue(const ole::Variant& v) {
  // Asked before converting, so a field that cannot be written reports that first, whatever the
  // value is. The other setters keep this order.
  dataSet_->CheckWritable(*this);
  Store(Coerce(v));
}

void TField::SetAsString(StringView s) {
  dataSet_->CheckWritable(*this);
  Store(CoerceText(s));
}

void TField::SetAsInteger(rtl::Integer v) {
  dataSet_->CheckWritable(*this);
  Store(CoerceInteger(v));
}

void TField::SetAsLargeInt(rtl::Int64 v) {
  dataSet_->CheckWritable(*this);
  Store(CoerceInteger(v));
}

void TField::SetAsFloat(double v) {
  dataSet_->CheckWritable(*this);
  Store(CoerceFloat(v));
}

void TField::SetAsCurrency(rtl::Currency v) {
  dataSet_->CheckWritable(*this);
  // Stored as it is, since a double cannot hold every digit of a large Currency.
  if (dataType_ == ftBCD) return Store(ole::Variant(v));
  // The other types follow the float rules, so 2.5 written to an integer field is stored as 2.
  Store(CoerceFloat(rtl::CurrencyToDouble(v)));
}

void TField::SetAsDateTime(rtl::TDateTime v) {
  dataSet_->CheckWritable(*this);
  Store(CoerceDateTime(v));
}

void TField::SetAsBoolean(bool v) {
  dataSet_->CheckWritable(*this);
  Store(CoerceBoolean(v));
}

void TField::Clear() {
  dataSet_->CheckWritable(*this);
  // Null has the same stored form for every type, so no conversion is needed.
  Store(ole::Variant::Null());
}

}  // namespace data
