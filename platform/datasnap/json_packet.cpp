// Parameters P and data packets D of the protocol <-> data::TParams and data::DataPacket.
#include <array>
#include <limits>
#include <utility>

#include "platform/datasnap/json_document.h"
#include "platform/rtl/utf.h"

namespace datasnap::json {

namespace {

constexpr std::array<std::pair<data::TFieldType, const char*>, 21> kDataTypes{{
    {data::ftUnknown, "unknown"},     {data::ftString, "string"},
    {data::ftFixedChar, "fixedchar"}, {data::ftWideString, "widestring"},
    {data::ftMemo, "memo"},           {data::ftWideMemo, "widememo"},
    {data::ftSmallint, "smallint"},   {data::ftInteger, "integer"},
    {data::ftLargeint, "largeint"},   {data::ftWord, "word"},
    {data::ftAutoInc, "autoinc"},     {data::ftFloat, "float"},
    {data::ftCurrency, "currency"},   {data::ftBCD, "bcd"},
    {data::ftFMTBcd, "fmtbcd"},       {data::ftDate, "date"},
    {data::ftTime, "time"},           {data::ftDateTime, "datetime"},
    {data::ftTimeStamp, "timestamp"}, {data::ftBoolean, "boolean"},
    {data::ftBlob, "blob"},
}};

constexpr std::array<std::pair<data::TParamType, const char*>, 5> kParamTypes{{
    {data::ptUnknown, "unknown"},
    {data::ptInput, "input"},
    {data::ptOutput, "output"},
    {data::ptInputOutput, "inputoutput"},
    {data::ptResult, "result"},
}};

template <typename Enum, std::size_t N>
const char* NameOf(const std::array<std::pair<Enum, const char*>, N>& table, Enum value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  throw EProtocolError(u"Valor no transmisible: tipo " +
                       rtl::FromUtf8(std::to_string(static_cast<int>(value))));
}

template <typename Enum, std::size_t N>
Enum ValueOf(const std::array<std::pair<Enum, const char*>, N>& table, const Json& object, const char* member,
             const Path& at) {
  const std::string name = Utf8Member(object, member, at);
  for (const auto& [v, n] : table)
    if (name == n) return v;
  Malformed(at.Member(member), "tipo desconocido \"" + name + "\"");
}

bool BoolMember(const Json& object, const char* name, const Path& at, bool fallback) {
  const auto it = object.find(name);
  if (it == object.end()) return fallback;
  if (!it->is_boolean()) Malformed(at.Member(name), "se esperaba un booleano");
  return it->get<bool>();
}

int SizeMember(const Json& object, const Path& at) {
  const Json& v = Member(object, "size", at);
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  if (v.is_number_unsigned() && v.get<std::uint64_t>() <= kMax)
    return static_cast<int>(v.get<std::uint64_t>());
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
      v.get<std::int64_t>() <= static_cast<std::int64_t>(kMax))
    return static_cast<int>(v.get<std::int64_t>());
  Malformed(at.Member("size"), "se esperaba un entero no negativo");
}

rtl::String NameMember(const Json& object, const Path& at) {
  rtl::String name = StringMember(object, "name", at);
  if (name.empty()) Malformed(at.Member("name"), "nombre vacío");
  return name;
}

}  // namespace

Json ParamsToJson(const data::TParams& params) {
  if (static_cast<std::size_t>(params.Count()) > kMaxFields)
    throw EProtocolError(u"Valor no transmisible: demasiados parámetros");
  Json out = Json::array();
  for (int i = 0; i < params.Count(); ++i) {
    const data::TParam& p = params[i];
    out.push_back(Json{{"name", rtl::ToUtf8(p.Name())},
                       {"dataType", NameOf(kDataTypes, p.DataType())},
                       {"paramType", NameOf(kParamTypes, p.ParamType())},
                       {"value", ValueToJson(p.Value())}});
  }
  return out;
}

void ParamsFromJson(const Json& array, const Path& at, data::TParams& out) {
  if (!array.is_array()) Malformed(at, "se esperaba una lista de parámetros");
  if (array.size() > kMaxFields) Malformed(at, "más de " + std::to_string(kMaxFields) + " parámetros");
  out.Clear();
  for (std::size_t i = 0; i < array.size(); ++i) {
    const Path here = at.Element(i);
    const Json& p = Object(array[i], here);
    rtl::String name = NameMember(p, here);
    if (out.FindParam(name)) Malformed(here.Member("name"), "parámetro repetido");
    const data::TFieldType dataType = ValueOf(kDataTypes, p, "dataType", here);
    const data::TParamType paramType = ValueOf(kParamTypes, p, "paramType", here);
    ole::Variant value = ValueFromJson(Member(p, "value", here), here.Member("value"));
    data::TParam& param = out.CreateParam(dataType, name, paramType);
    // The declared type travels as it was: a value must not replace it.
    param.SetValue(value);
    param.SetDataType(dataType);
  }
}

Json PacketToJson(const data::DataPacket& packet) {
  const std::size_t columns = static_cast<std::size_t>(packet.fieldDefs.Count());
  if (columns > kMaxFields) throw EProtocolError(u"Valor no transmisible: demasiados campos");
  Json fields = Json::array();
  for (const data::TFieldDef& def : packet.fieldDefs) {
    Json f{{"name", rtl::ToUtf8(def.Name())},
           {"dataType", NameOf(kDataTypes, def.DataType())},
           {"size", def.Size()},
           {"required", def.Required()}};
    if (def.ReadOnly()) f["readOnly"] = true;
    fields.push_back(std::move(f));
  }
  Json rows = Json::array();
  for (const data::RecordBuffer& row : packet.rows) {
    if (row.status == data::usDeleted) continue;
    if (row.values.size() != columns)
      throw EProtocolError(u"Valor no transmisible: una fila no tiene un valor por campo");
    if (rows.size() >= kMaxRows) throw EProtocolError(u"Valor no transmisible: demasiadas filas");
    Json values = Json::array();
    for (const ole::Variant& v : row.values) values.push_back(ValueToJson(v));
    rows.push_back(std::move(values));
  }
  return Json{{"fields", std::move(fields)}, {"rows", std::move(rows)}};
}

data::DataPacket PacketFromJson(const Json& object, const Path& at) {
  Object(object, at);
  data::DataPacket packet;
  const Json& fields = ArrayMember(object, "fields", at, kMaxFields);
  const Path fieldsAt = at.Member("fields");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Path here = fieldsAt.Element(i);
    const Json& f = Object(fields[i], here);
    rtl::String name = NameMember(f, here);
    if (packet.fieldDefs.IndexOf(name) >= 0) Malformed(here.Member("name"), "campo repetido");
    const data::TFieldType dataType = ValueOf(kDataTypes, f, "dataType", here);
    if (dataType == data::ftUnknown) Malformed(here.Member("dataType"), "un campo necesita un tipo");
    const int size = SizeMember(f, here);
    const Json& required = Member(f, "required", here);
    if (!required.is_boolean()) Malformed(here.Member("required"), "se esperaba un booleano");
    data::TFieldDef& def = packet.fieldDefs.Add(std::move(name), dataType, size, required.get<bool>());
    def.SetReadOnly(BoolMember(f, "readOnly", here, false));
  }
  const Json& rows = ArrayMember(object, "rows", at, kMaxRows);
  const Path rowsAt = at.Member("rows");
  packet.rows.reserve(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Path here = rowsAt.Element(r);
    const Json& row = rows[r];
    if (!row.is_array()) Malformed(here, "se esperaba una lista de valores");
    if (row.size() != fields.size())
      Malformed(here,
                std::to_string(row.size()) + " valores para " + std::to_string(fields.size()) + " campos");
    data::RecordBuffer buffer;
    buffer.values.reserve(row.size());
    for (std::size_t c = 0; c < row.size(); ++c)
      buffer.values.push_back(ValueFromJson(row[c], here.Element(c)));
    packet.rows.push_back(std::move(buffer));
  }
  return packet;
}

}  // namespace datasnap::json
