/*
 * Converts between the variants of the data layer and the driver's Value. On the way in,
 * BindTypeOf settles the driver type and BindValueOf converts the variant to a Value suited to
 * that type; on the way out, VariantOf goes by the kind of the value alone. Blobs travel as
 * strings with one code unit for each byte, so BytesOf and the blob branch of VariantOf must stay
 * inverses of each other.
 */
#include "platform/dac/variant_values.h"

#include <string>

#include "platform/data/param.h"
#include "platform/rtl/utf.h"

namespace dac {

namespace {

// Writes the scaled integer as decimal text without going through a double. With a scale of 10000,
// -12345 gives "-1.2345" and 50 gives "0.0050".
std::string CurrencyText(rtl::Currency c) {
  const bool negative = c.scaled < 0;
  // Unsigned arithmetic keeps the most negative value exact.
  const unsigned long long magnitude =
      negative ? 0ULL - static_cast<unsigned long long>(c.scaled) : static_cast<unsigned long long>(c.scaled);
  std::string fraction = std::to_string(magnitude % rtl::Currency::kScale);
  // The remainder loses its leading zeros in to_string, so 50 must be padded to "0050". The
  // literal 4 has to agree with kScale: a longer fraction would make the unsigned subtraction
  // wrap.
  fraction.insert(0, 4 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / rtl::Currency::kScale) + "." + fraction;
}

// The single character U+00E9 gives the one byte E9. Followed by the euro sign, which is above
// 0xFF, the bytes collected so far are dropped and the whole text is returned as UTF-8: C3 A9 E2
// 82 AC.
Blob BytesOf(const rtl::String& text) {
  Blob bytes;
  bytes.reserve(text.size());
  for (const rtl::Char c : text) {
    if (c > 0xFF) {
      // Not a byte string: keep the text itself.
      const std::string utf8 = rtl::ToUtf8(text);
      return Blob(utf8.begin(), utf8.end());
    }
    bytes.push_back(static_cast<rtl::Byte>(c));
  }
  return bytes;
}

}  // namespace

DataType BindTypeOf(data::TFieldType declared, const ole::Variant& value) noexcept {
  using namespace data;
  // A declared type wins over the type of the value; only ftUnknown looks at the variant. If that
  // also gives ftUnknown, the switch below ends at String.
  const TFieldType type = declared != ftUnknown ? declared : FieldTypeOfVariant(value);
  switch (type) {
    case ftFixedChar:
      return DataType::FixedChar;
    case ftMemo:
    case ftWideMemo:
      return DataType::Memo;
    case ftSmallint:
      return DataType::SmallInt;
    case ftInteger:
    case ftAutoInc:
      return DataType::Integer;
    case ftLargeint:
      return DataType::LargeInt;
    case ftWord:
      return DataType::Word;
    case ftFloat:
      return DataType::Float;
    case ftCurrency:
      return DataType::Currency;
    case ftBCD:
    case ftFMTBcd:
      return DataType::Bcd;
    case ftDate:
      return DataType::Date;
    case ftTime:
      return DataType::Time;
    case ftDateTime:
    case ftTimeStamp:
      return DataType::DateTime;
    case ftBoolean:
      return DataType::Boolean;
    case ftBlob:
      return DataType::Blob;
    case ftUnknown:
    case ftString:
    case ftWideString:
      return DataType::String;
  }
  return DataType::String;
}

Value BindValueOf(DataType type, const ole::Variant& v) {
  // Tested before the type, so that a missing value binds as NULL for every type and no conversion
  // is tried on it.
  if (v.IsNull() || v.IsEmpty()) return Value::null();
  switch (type) {
    case DataType::String:
    case DataType::FixedChar:
    case DataType::Memo:
      return Value::text(rtl::ToUtf8(v.AsString()));
    case DataType::SmallInt:
    case DataType::Integer:
    case DataType::LargeInt:
    case DataType::Word:
    case DataType::AutoInc:
      return Value::integer(v.AsInt64());
    case DataType::Float:
      return Value::real(v.AsDouble());
    case DataType::Currency:
    case DataType::Bcd:
      // A currency value goes as its exact decimal text, anything else as a double.
      if (ole::VarType(v) == ole::varCurrency) return Value::text(CurrencyText(v.AsCurrency()));
      return Value::real(v.AsDouble());
    case DataType::Date:
      return Value::date(v.AsDateTime());
    case DataType::Time:
    case DataType::DateTime:
      // Value has no kind for a time of day, so Time shares the timestamp kind. Unlike the Date
      // case above, the fraction of the day is kept.
      return Value::timestamp(v.AsDateTime());
    case DataType::Boolean:
      return Value::boolean(v.AsBoolean());
    case DataType::Blob:
      return Value::blob(BytesOf(v.AsString()));
  }
  return Value::null();
}

// Dates and timestamps both become date-time variants, so the distinction between the two kinds is
// lost here.
ole::Variant VariantOf(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null:
      return ole::Variant::Null();
    case Value::Kind::Integer:
      return ole::Variant(static_cast<rtl::Int64>(value.as_integer()));
    case Value::Kind::Real:
      return ole::Variant(value.as_real());
    case Value::Kind::Text:
      return ole::Variant(rtl::FromUtf8(value.as_text()));
    case Value::Kind::Date:
      return ole::VarFromDateTime(value.as_date());
    case Value::Kind::Timestamp:
      return ole::VarFromDateTime(value.as_timestamp());
    case Value::Kind::Boolean:
      return ole::Variant(value.as_boolean());
    case Value::Kind::Blob: {
      rtl::String bytes;
      // Each byte is widened to the code unit of the same number, E9 to U+00E9, with no text
      // decoding; BytesOf narrows it back.
      for (const rtl::Byte b : value.as_blob()) bytes.push_back(static_cast<rtl::Char>(b));
      return ole::Variant(std::move(bytes));
    }
  }
  return ole::Variant::Null();
}

}  // namespace dac
