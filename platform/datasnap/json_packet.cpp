// Parameters P and data packets D of the protocol <-> data::TParams and data::DataPacket.
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "platform/datasnap/json_document.h"
#include "platform/rtl/utf.h"

namespace datasnap::json {

namespace {

// Used in both directions: NameOf looks up by type when writing, ValueOf by name when reading, so
// types and names must both be unique. A type without an entry cannot be sent. The count has to
// match the entries: a larger one would leave pairs with a null name, which ValueOf would then
// compare against.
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

// Some names also occur in kDataTypes, such as "unknown", so the table passed to the lookup
// decides which enum a name belongs to.
constexpr std::array<std::pair<data::TParamType, const char*>, 5> kParamTypes{{
    {data::ptUnknown, "unknown"},
    {data::ptInput, "input"},
    {data::ptOutput, "output"},
    {data::ptInputOutput, "inputoutput"},
    {data::ptResult, "result"},
}};

// A value outside the table throws instead of being written under a substitute name. The message
// carries its number, since there is no name to show.
template <typename Enum, std::size_t N>
const char* NameOf(const std::array<std::pair<Enum, const char*>, N>& table, Enum value) {
  for (const auto& [v, name] : table)
    if (v == value) return name;
  throw EProtocolError(u"Valor no transmisible: tipo " +
                       rtl::FromUtf8(std::to_string(static_cast<int>(value))));
}

// The match is exact, including case: "integer" is found, "Integer" is a fault that quotes the
// name received.
template <typename Enum, std::size_t N>
Enum ValueOf(const std::array<std::pair<Enum, const char*>, N>& table, Reader& r, const Path& at) {
  const std::string name = ReadUtf8(r, at);
  for (const auto& [v, n] : table)
    if (name == n) return v;
  Malformed(at, "tipo desconocido \"" + name + "\"");
}

// Accepts whole numbers from 0 to the largest int. Another kind of value, a negative number and
// one that is too large all end in the same fault.
int SizeValue(Reader& r, const Path& at) {
  constexpr auto kMax = static_cast<std::int64_t>(std::numeric_limits<int>::max());
  if (r.Peek() == Reader::Kind::Number) {
    const Reader::Number n = r.ReadNumber();
    std::int64_t v = -1;
    const auto [end, error] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
    // Each condition stops a different input: 10.0 and 1e2 are not integral, digits beyond 64 bits
    // give an error from from_chars, -1 fails the lower bound, and 2147483648 parses but exceeds a
    // 32-bit int.
    if (n.integral && error == std::errc() && end == n.text.data() + n.text.size() && v >= 0 && v <= kMax)
      return static_cast<int>(v);
  }
  Malformed(at, "se esperaba un entero no negativo");
}

// Parameters and fields share this rule: a name must be present as text and hold at least one
// character.
rtl::String NameValue(Reader& r, const Path& at) {
  rtl::String name = ReadText(r, at);
  if (name.empty()) Malformed(at, "nombre vacío");
  return name;
}

void WriteParam(Writer& w, const data::TParam& p) {
  w.BeginObject();
  w.Key("dataType");
  w.String(std::string_view(NameOf(kDataTypes, p.DataType())));
  w.Key("name");
  w.String(rtl::StringView(p.Name()));
  w.Key("paramType");
  w.String(std::string_view(NameOf(kParamTypes, p.ParamType())));
  w.Key("value");
  WriteValue(w, p.Value());
  w.EndObject();
}

// Members can come in any order, so they are gathered in locals and the parameter is created once
// all four are known. A fault in one of them therefore adds no half-filled parameter to the list.
void ReadParam(Reader& r, const Path& here, data::TParams& out) {
  std::optional<rtl::String> name;
  std::optional<data::TFieldType> dataType;
  std::optional<data::TParamType> paramType;
  std::optional<ole::Variant> value;
  ReadMembers(r, here, [&](std::string_view member) {
    if (member == "name") {
      name = NameValue(r, here.Member("name"));
      // The parameter being read is not in the list yet, so a match can only be an earlier one.
      if (out.FindParam(*name)) Malformed(here.Member("name"), "parámetro repetido");
    } else if (member == "dataType") {
      dataType = ValueOf(kDataTypes, r, here.Member("dataType"));
    } else if (member == "paramType") {
      paramType = ValueOf(kParamTypes, r, here.Member("paramType"));
    } else if (member == "value") {
      value = ReadValue(r, here.Member("value"));
    } else {
      return false;
    }
    return true;
  });
  if (!name) MissingMember(here, "name");
  if (!dataType) MissingMember(here, "dataType");
  if (!paramType) MissingMember(here, "paramType");
  if (!value) MissingMember(here, "value");
  data::TParam& param = out.CreateParam(*dataType, *name, *paramType);
  // The declared type travels as it was: a value must not replace it.
  param.SetValue(*value);
  param.SetDataType(*dataType);
}

void WriteField(Writer& w, const data::TFieldDef& def) {
  w.BeginObject();
  w.Key("dataType");
  w.String(std::string_view(NameOf(kDataTypes, def.DataType())));
  w.Key("name");
  w.String(rtl::StringView(def.Name()));
  // Written just when true; ReadField takes its absence as false. The other members are written
  // for every field.
  if (def.ReadOnly()) {
    w.Key("readOnly");
    w.Boolean(true);
  }
  w.Key("required");
  w.Boolean(def.Required());
  w.Key("size");
  w.Integer(def.Size());
  w.EndObject();
}

// Works like ReadParam: the definition is added at the end, after the required members have been
// found, so the lookup for a repeated name sees just the fields before this one.
void ReadField(Reader& r, const Path& here, data::TFieldDefs& out) {
  std::optional<rtl::String> name;
  std::optional<data::TFieldType> dataType;
  std::optional<int> size;
  std::optional<bool> required;
  // A plain bool and not an optional, because this member may be missing and then means false.
  bool readOnly = false;
  ReadMembers(r, here, [&](std::string_view member) {
    if (member == "name") {
      name = NameValue(r, here.Member("name"));
      if (out.IndexOf(*name) >= 0) Malformed(here.Member("name"), "campo repetido");
    } else if (member == "dataType") {
      dataType = ValueOf(kDataTypes, r, here.Member("dataType"));
      // The type table is shared with parameters, where "unknown" is a valid type, so it has to be
      // ruled out separately for a field.
      if (*dataType == data::ftUnknown) Malformed(here.Member("dataType"), "un campo necesita un tipo");
    } else if (member == "size") {
      size = SizeValue(r, here.Member("size"));
    } else if (member == "required") {
      required = ReadBool(r, here.Member("required"));
    } else if (member == "readOnly") {
      readOnly = ReadBool(r, here.Member("readOnly"));
    } else {
      return false;
    }
    return true;
  });
  if (!name) MissingMember(here, "name");
  if (!dataType) MissingMember(here, "dataType");
  if (!size) MissingMember(here, "size");
  if (!required) MissingMember(here, "required");
  out.Add(std::move(*name), *dataType, *size, *required).SetReadOnly(readOnly);
}

}  // namespace

// Appends to the definitions without clearing them. Element paths count from 0, and the limit is
// tested before the next field is read.
void ReadFields(Reader& r, const Path& at, data::TFieldDefs& out) {
  Require(r, Reader::Kind::Array, at);
  r.BeginArray();
  std::size_t i = 0;
  while (r.NextElement()) {
    if (i >= kMaxFields) Malformed(at, "más de " + std::to_string(kMaxFields) + " elementos");
    ReadField(r, at.Element(i++), out);
  }
}

// Reads one row and appends it. The size of out serves both as the row count for the limit and as
// the index in fault messages: with three rows stored, the next is reported as element 3.
void ReadRow(Reader& r, const Path& at, std::size_t columns, std::vector<data::RecordBuffer>& out) {
  if (out.size() >= kMaxRows) Malformed(at, "más de " + std::to_string(kMaxRows) + " elementos");
  const Path here = at.Element(out.size());
  if (r.Peek() != Reader::Kind::Array) Malformed(here, "se esperaba una lista de valores");
  r.BeginArray();
  // Filled on the side and moved into the result after the count has been checked, so a row of the
  // wrong width is never stored.
  data::RecordBuffer buffer;
  buffer.values.reserve(columns);
  std::size_t count = 0;
  while (r.NextElement()) {
    // With 3 columns and 5 values, three are read and two skipped, and the fault says 5 values for
    // 3 fields. Skipping keeps the extra values from being stored while still checking their
    // syntax.
    if (count < columns)
      buffer.values.push_back(ReadValue(r, here.Element(count)));
    else
      r.SkipValue();  // counted only, for the fault below
    ++count;
  }
  if (count != columns)
    Malformed(here, std::to_string(count) + " valores para " + std::to_string(columns) + " campos");
  out.push_back(std::move(buffer));
}

// The caller must know the final number of columns first, since each row is checked against it
// while it is read.
void ReadRows(Reader& r, const Path& at, std::size_t columns, std::vector<data::RecordBuffer>& out) {
  Require(r, Reader::Kind::Array, at);
  r.BeginArray();
  while (r.NextElement()) ReadRow(r, at, columns, out);
}

// Parameters are held to kMaxFields, the same limit ReadParams applies, and the check comes before
// anything is written.
void WriteParams(Writer& w, const data::TParams& params) {
  if (static_cast<std::size_t>(params.Count()) > kMaxFields)
    throw EProtocolError(u"Valor no transmisible: demasiados parámetros");
  w.BeginArray();
  for (int i = 0; i < params.Count(); ++i) WriteParam(w, params[i]);
  w.EndArray();
}

void ReadParams(Reader& r, const Path& at, data::TParams& out) {
  if (r.Peek() != Reader::Kind::Array) Malformed(at, "se esperaba una lista de parámetros");
  // Cleared after the kind check, so a value that is not a list leaves the old contents alone.
  // Once past this point, a fault leaves the parameters read so far.
  out.Clear();
  r.BeginArray();
  std::size_t i = 0;
  while (r.NextElement()) {
    if (i >= kMaxFields) Malformed(at, "más de " + std::to_string(kMaxFields) + " parámetros");
    ReadParam(r, at.Element(i++), out);
  }
}

// Leaves the root object and the "rows" array open. The caller writes the rows next and then calls
// WritePacketEnd, which closes both. Putting "fields" ahead of "rows" lets ReadPacket parse the
// rows as they arrive.
void WritePacketHead(Writer& w, const data::TFieldDefs& fields) {
  if (static_cast<std::size_t>(fields.Count()) > kMaxFields)
    throw EProtocolError(u"Valor no transmisible: demasiados campos");
  w.BeginObject();
  w.Key("fields");
  w.BeginArray();
  for (const data::TFieldDef& def : fields) WriteField(w, def);
  w.EndArray();
  w.Key("rows");
  w.BeginArray();
  w.LineBreak();
}

void WritePacketEnd(Writer& w) {
  w.EndArray();
  w.EndObject();
}

void WritePacket(Writer& w, const data::DataPacket& packet) {
  const std::size_t columns = static_cast<std::size_t>(packet.fieldDefs.Count());
  WritePacketHead(w, packet.fieldDefs);
  std::size_t rows = 0;
  for (const data::RecordBuffer& row : packet.rows) {
    // Skipped ahead of the other checks, so a deleted row neither fails for its width nor counts
    // towards kMaxRows.
    if (row.status == data::usDeleted) continue;
    if (row.values.size() != columns)
      throw EProtocolError(u"Valor no transmisible: una fila no tiene un valor por campo");
    // The comparison uses the count before the increment: with a limit of 3, the rows that see 0,
    // 1 and 2 pass and the fourth throws.
    if (rows++ >= kMaxRows) throw EProtocolError(u"Valor no transmisible: demasiadas filas");
    w.BeginArray();
    for (const ole::Variant& v : row.values) WriteValue(w, v);
    w.EndArray();
    w.LineBreak();
  }
  WritePacketEnd(w);
}

// Reads the two members in either order. Rows can be checked only against a known column count, so
// rows that come first are set aside as raw text and parsed after the walk over the members.
data::DataPacket ReadPacket(Reader& r, const Body& body) {
  data::DataPacket packet;
  bool hasFields = false, hasRows = false;
  std::string_view deferredRows;  // "rows" written before "fields"
  const Path rowsAt = kRoot.Member("rows");
  ReadAnswerMembers(r, body, [&](std::string_view member) {
    if (member == "fields") {
      hasFields = true;
      ReadFields(r, kRoot.Member("fields"), packet.fieldDefs);
    } else if (member == "rows") {
      hasRows = true;
      if (hasFields)
        ReadRows(r, rowsAt, static_cast<std::size_t>(packet.fieldDefs.Count()), packet.rows);
      else
        deferredRows = r.SkipValue();
    } else {
      return false;
    }
    return true;
  });
  if (!hasFields) MissingMember(kRoot, "fields");
  if (!hasRows) MissingMember(kRoot, "rows");
  // A skipped value is at least one character long, so an empty view means the rows were already
  // read in the loop.
  if (!deferredRows.empty()) {
    // The part reads the same text in place and keeps its position in the message, so a fault in a
    // deferred row still names the right byte.
    Reader part = r.Part(deferredRows);
    ReadRows(part, rowsAt, static_cast<std::size_t>(packet.fieldDefs.Count()), packet.rows);
  }
  return packet;
}

}  // namespace datasnap::json
