#include "host/text_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace host {
namespace {

// Characters a terminal shows in one column each: every UTF-8 sequence counts once.
std::size_t Width(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string CsvField(const std::string& text, char separator) {
  if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

void WriteAligned(const TextTable& table, std::ostream& out) {
  std::vector<std::size_t> widths;
  for (const auto& column : table.columns) widths.push_back(Width(column));
  for (const auto& row : table.rows)
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], Width(row[i].text));
  auto line = [&](const std::vector<std::string>& texts, const std::vector<bool>& right) {
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string pad(widths[i] - Width(texts[i]), ' ');
      if (i > 0) text += "  ";
      text += right[i] ? pad + texts[i] : texts[i] + (i + 1 < texts.size() ? pad : "");
    }
    out << text << '\n';
  };
  std::vector<bool> right(table.columns.size(), false);
  for (const auto& row : table.rows)
    for (std::size_t i = 0; i < row.size() && i < right.size(); ++i) right[i] = right[i] || row[i].number;
  line(table.columns, right);
  for (const auto& row : table.rows) {
    std::vector<std::string> texts;
    for (const auto& cell : row) texts.push_back(cell.text);
    line(texts, right);
  }
}

void WriteCsv(const TextTable& table, std::ostream& out, char separator) {
  auto line = [&](const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      out << (i > 0 ? std::string(1, separator) : "") << CsvField(texts[i], separator);
    out << "\r\n";
  };
  line(table.columns);
  for (const auto& row : table.rows) {
    std::vector<std::string> texts;
    for (const auto& cell : row) texts.push_back(cell.text);
    line(texts);
  }
}

void WriteJson(const TextTable& table, std::ostream& out) {
  auto rows = nlohmann::ordered_json::array();
  for (const auto& row : table.rows) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < row.size() && i < table.columns.size(); ++i) {
      const Cell& cell = row[i];
      if (cell.null)
        object[table.columns[i]] = nullptr;
      else if (cell.number)
        object[table.columns[i]] = nlohmann::ordered_json::parse(cell.text);
      else
        object[table.columns[i]] = cell.text;
    }
    rows.push_back(std::move(object));
  }
  out << rows.dump(2) << '\n';
}

std::string Decimal(double value, int decimals, bool comma) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string result(text);
  if (comma) std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

}  // namespace host
