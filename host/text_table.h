#pragma once
// Rows of values written as a person reads them (aligned columns), as CSV (RFC 4180: CRLF line
// ends, fields with the separator, a quote or a line break quoted, quotes doubled) or as JSON
// (an array of objects keyed by the column names).
#include <ostream>
#include <string>
#include <vector>

namespace host {

struct Cell {
  std::string text;     // as shown; numbers already formatted
  bool number = false;  // JSON writes it unquoted
  bool null = false;    // no value: empty, JSON null
};

struct TextTable {
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;
};

void WriteAligned(const TextTable& table, std::ostream& out);
// `separator` ',' or ';' (the one used with a decimal comma).
void WriteCsv(const TextTable& table, std::ostream& out, char separator = ',');
void WriteJson(const TextTable& table, std::ostream& out);

// A number with `decimals` decimals, with a comma as the decimal separator when asked.
std::string Decimal(double value, int decimals, bool comma);

}  // namespace host
