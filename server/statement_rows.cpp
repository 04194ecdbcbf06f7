#include "server/statement_rows.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/dac/format_options.h"
#include "platform/dac/variant_values.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace server {
namespace {

// The field types the module's client data sets declare: plain strings, date-times and BCD,
// where the database layer's natural types are wide strings, time stamps and formatted BCD.
const std::vector<dac::TADMapRule> kProviderTypes = {
    {data::ftWideString, data::ftString},
    {data::ftTimeStamp, data::ftDateTime},
    {data::ftFMTBcd, data::ftBCD},
};

rtl::String UpperAscii(const std::string& name) {
  std::string upper = name;
  for (auto& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return rtl::FromUtf8(upper);
}

// Most column text is plain ASCII, which widens as it is; anything else goes through the full
// conversion.
rtl::String Utf16(const std::string& text) {
  rtl::String wide(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) return rtl::FromUtf8(text);
    wide[i] = c;
  }
  return wide;
}

// Integers travel in the width of their field, so the client sees the types it declared.
ole::Variant ValueFor(data::TFieldType field, const dac::Value& value) {
  if (value.kind() == dac::Value::Kind::Integer) {
    const auto v = value.as_integer();
    switch (field) {
      case data::ftSmallint:
        if (v >= std::numeric_limits<rtl::SmallInt>::min() && v <= std::numeric_limits<rtl::SmallInt>::max())
          return ole::Variant(static_cast<rtl::SmallInt>(v));
        break;
      case data::ftInteger:
      case data::ftWord:
      case data::ftAutoInc:
        if (v >= std::numeric_limits<rtl::Integer>::min() && v <= std::numeric_limits<rtl::Integer>::max())
          return ole::Variant(static_cast<rtl::Integer>(v));
        break;
      case data::ftFloat:
        return ole::Variant(static_cast<double>(v));
      default:
        break;
    }
  }
  if (value.kind() == dac::Value::Kind::Text && (field == data::ftFloat || field == data::ftBCD)) {
    // Exact decimals come as text; the packet carries them as numbers.
    try {
      return ole::Variant(std::stod(value.as_text()));
    } catch (const std::exception&) {
    }
  }
  if (value.kind() == dac::Value::Kind::Text) return ole::Variant(Utf16(value.as_text()));
  return dac::VariantOf(value);
}

}  // namespace

std::size_t MaxProviderRows() {
  static const std::size_t limit = [] {
    const char* text = std::getenv("INSIGNIAS_PROVIDER_MAX_ROWS");
    if (text == nullptr || *text == '\0') return kMaxProviderRows;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || value == 0 || text[0] == '-')
      throw rtl::EDatabaseError(
          u"INSIGNIAS_PROVIDER_MAX_ROWS debe ser un número de filas mayor que cero, no '" +
          rtl::FromUtf8(text) + u"'");
    return static_cast<std::size_t>(value);
  }();
  return limit;
}

StatementRows::StatementRows(dac::Statement& statement, Limits limits)
    : statement_(statement), limits_(std::move(limits)) {
  Step();
  for (int i = 0; i < statement_.column_count(); ++i) {
    const auto& column = statement_.column(i);
    const auto type = dac::MappedFieldType(column, kProviderTypes);
    types_.push_back(type);
    // Two columns of one name (A.COD_EMPR, B.COD_EMPR) become NAME and NAME_1, as providers do.
    auto name = UpperAscii(column.name);
    for (int n = 1; fields_.IndexOf(name) >= 0; ++n)
      name = UpperAscii(column.name) + u"_" + rtl::FromUtf8(std::to_string(n));
    fields_.Add(std::move(name), type, data::IsSizedStringType(type) ? column.size : 0);
  }
}

void StatementRows::Step() {
  try {
    has_row_ = statement_.step() == dac::StepResult::Row;
  } catch (const rtl::EDatabaseError&) {
    if (limits_.explain_failure) limits_.explain_failure();
    throw;
  }
  if (!has_row_) return;
  if (++rows_ > limits_.max_rows)
    throw rtl::EDatabaseError(u"El resultado pasa de " + rtl::FromUtf8(std::to_string(limits_.max_rows)) +
                              u" filas: acote el criterio de la consulta");
}

void StatementRows::Count(const dac::Value& value) {
  bytes_ += value.kind() == dac::Value::Kind::Text   ? value.as_text().size()
            : value.kind() == dac::Value::Kind::Blob ? value.as_blob().size()
                                                     : sizeof(double);
  if (bytes_ > limits_.max_bytes)
    throw rtl::EDatabaseError(u"El resultado pasa de " + rtl::FromUtf8(std::to_string(limits_.max_bytes)) +
                              u" bytes: acote el criterio de la consulta");
}

void StatementRows::WriteRow(datasnap::PacketStreamWriter& writer) {
  writer.BeginRow();
  for (int i = 0; i < static_cast<int>(types_.size()); ++i) {
    const auto type = types_[i];
    const dac::Value& value = statement_.value(i);
    Count(value);
    // Text goes out as the database gave it, without a round trip through UTF-16.
    if (value.kind() == dac::Value::Kind::Text && type != data::ftFloat && type != data::ftBCD)
      writer.Text(value.as_text());
    else
      writer.Value(ValueFor(type, value));
  }
  writer.EndRow();
  Step();
}

data::RecordBuffer StatementRows::TakeRow() {
  data::RecordBuffer row;
  row.values.reserve(types_.size());
  for (int i = 0; i < static_cast<int>(types_.size()); ++i) {
    const dac::Value& value = statement_.value(i);
    Count(value);
    row.values.push_back(ValueFor(types_[i], value));
  }
  Step();
  return row;
}

data::DataPacket StatementRows::ReadAll() {
  data::DataPacket packet;
  packet.fieldDefs = fields_;
  while (has_row_) packet.rows.push_back(TakeRow());
  return packet;
}

}  // namespace server
