/*
 * Turns SQLite's loose typing into ColumnInfo and Value. A declared type is split into a base name
 * and its parenthesised arguments, and the name is looked up in a table; a column without a
 * declaration can take its type from a stored value instead. When a row is read, the storage class
 * of the value picks the branch, and the declared type only refines the result, because SQLite
 * lets a column hold values of other classes.
 */
#include "platform/dac/sqlite/sqlite_types.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/dac/iso_datetime.h"
#include "platform/dac/name_compare.h"

namespace dac {
namespace {

// The array size must equal the number of entries: a spare slot would hold an empty spelling,
// which a column without a declared type would then match.
constexpr std::array<std::pair<std::string_view, DataType>, 36> kDeclaredTypes{{
    {"SMALLINT", DataType::SmallInt},
    {"INT2", DataType::SmallInt},
    {"TINYINT", DataType::SmallInt},
    {"INTEGER", DataType::Integer},
    {"INT", DataType::Integer},
    {"INT4", DataType::Integer},
    {"MEDIUMINT", DataType::Integer},
    {"BIGINT", DataType::LargeInt},
    {"INT8", DataType::LargeInt},
    {"REAL", DataType::Float},
    {"FLOAT", DataType::Float},
    {"FLOAT4", DataType::Float},
    {"FLOAT8", DataType::Float},
    {"DOUBLE", DataType::Float},
    {"DOUBLE PRECISION", DataType::Float},
    {"NUMERIC", DataType::Bcd},
    {"DECIMAL", DataType::Bcd},
    {"MONEY", DataType::Currency},
    {"DATE", DataType::Date},
    {"TIME", DataType::Time},
    {"DATETIME", DataType::DateTime},
    {"TIMESTAMP", DataType::DateTime},
    {"BOOLEAN", DataType::Boolean},
    {"BOOL", DataType::Boolean},
    {"BLOB", DataType::Blob},
    {"BYTEA", DataType::Blob},
    {"CHAR", DataType::FixedChar},
    {"CHARACTER", DataType::FixedChar},
    {"NCHAR", DataType::FixedChar},
    {"BPCHAR", DataType::FixedChar},
    {"VARCHAR", DataType::String},
    {"CHARACTER VARYING", DataType::String},
    {"NVARCHAR", DataType::String},
    {"VARCHAR2", DataType::String},
    {"TEXT", DataType::Memo},
    {"CLOB", DataType::Memo},
}};

// Numbers inside the parentheses of a declared type: "(15,2)" gives 15 and 2.
std::pair<int, int> TypeArguments(std::string_view args) {
  int first = 0, second = 0;
  // The copy gives sscanf the terminating zero that a string_view lacks. Numbers it cannot read
  // stay 0, so "(30)" gives 30 and 0, and empty text or "(MAX)" gives 0 and 0.
  std::sscanf(std::string(args).c_str(), "(%d ,%d", &first, &second);
  return {first, second};
}

}  // namespace

// "numeric (15,2)" becomes the base "NUMERIC" and the arguments "(15,2)", giving Bcd with
// precision 15 and scale 2. A type that is null or not in the table keeps the ColumnInfo defaults:
// String with size 0.
ColumnInfo DescribeDeclaredType(const char* name, const char* declared_type) {
  ColumnInfo info;
  info.name = name != nullptr ? name : "";
  std::string_view decl = declared_type != nullptr ? declared_type : "";
  const auto paren = decl.find('(');
  std::string base = UpperAscii(decl.substr(0, paren));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  const auto args = paren == std::string_view::npos ? std::string_view{} : decl.substr(paren);
  // "TIMESTAMP WITHOUT TIME ZONE" and the like: the first word decides.
  if (base.starts_with("TIMESTAMP")) base = "TIMESTAMP";
  for (const auto& [spelling, type] : kDeclaredTypes) {
    if (!SameName(spelling, base)) continue;
    info.type = type;
    const auto [a, b] = TypeArguments(args);
    if (type == DataType::String || type == DataType::FixedChar) info.size = a;
    if (type == DataType::Bcd) info.precision = a, info.scale = b;
    return info;
  }
  return info;
}

// Stored text maps to Memo, as no length is known for it. NULL has no type of its own and falls to
// String.
DataType TypeOfStorage(int storage_class) {
  switch (storage_class) {
    case SQLITE_INTEGER:
      return DataType::LargeInt;
    case SQLITE_FLOAT:
      return DataType::Float;
    case SQLITE_BLOB:
      return DataType::Blob;
    case SQLITE_TEXT:
      return DataType::Memo;
    default:
      return DataType::String;
  }
}

Value ReadColumnValue(sqlite3_stmt* statement, int index, const ColumnInfo& info, bool declared) {
  // Asked before any value is fetched, since SQLite leaves the reported type undefined once a
  // fetch has converted the value.
  const int storage = sqlite3_column_type(statement, index);
  if (storage == SQLITE_NULL) return Value::null();
  if (storage == SQLITE_BLOB) {
    const auto* bytes = static_cast<const rtl::Byte*>(sqlite3_column_blob(statement, index));
    const int size = sqlite3_column_bytes(statement, index);
    // SQLite returns a null pointer for a blob of zero length, which becomes an empty Blob and not
    // a null Value.
    return Value::blob(bytes == nullptr ? Blob{} : Blob(bytes, bytes + size));
  }
  if (storage == SQLITE_TEXT) {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    // The explicit length keeps zero bytes inside the text. It is asked after sqlite3_column_text,
    // so it counts the UTF-8 bytes just returned.
    std::string text(chars, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
    if (declared) {
      // Dates live as ISO text; text that is not one stays text for the caller to judge.
      std::optional<rtl::TDateTime> serial;
      if (info.type == DataType::Date) serial = ParseIsoDate(text);
      if (info.type == DataType::DateTime) serial = ParseIsoTimestamp(text);
      if (info.type == DataType::Time) serial = ParseIsoTime(text);
      // A time of day has no kind of its own and is returned as a timestamp.
      if (serial) return info.type == DataType::Date ? Value::date(*serial) : Value::timestamp(*serial);
    }
    return Value::text(std::move(text));
  }
  if (storage == SQLITE_INTEGER) {
    const sqlite3_int64 v = sqlite3_column_int64(statement, index);
    if (declared && info.type == DataType::Boolean) return Value::boolean(v != 0);
    // Decimal and float columns hold whole numbers as integers; they read as the doubles they mean.
    if (declared &&
        (info.type == DataType::Float || info.type == DataType::Bcd || info.type == DataType::Currency))
      return Value::real(static_cast<double>(v));
    // Also reached by integers in columns declared as dates or text: they keep their stored kind.
    return Value::integer(v);
  }
  return Value::real(sqlite3_column_double(statement, index));
}

}  // namespace dac
