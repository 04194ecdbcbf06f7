// The text forms of the hosts' tables: CSV as RFC 4180 has it (the fields that need quotes get
// them, quotes doubled, CRLF), JSON with its numbers and nulls, and columns aligned by the
// characters a terminal shows, not by bytes.
#include <gtest/gtest.h>

#include <sstream>

#include "host/text_table.h"

namespace host {
namespace {

TextTable OneRow(std::vector<Cell> cells) {
  TextTable table;
  for (std::size_t i = 0; i < cells.size(); ++i) table.columns.push_back("c" + std::to_string(i));
  table.rows.push_back(std::move(cells));
  return table;
}

TEST(TextTable, CsvQuotesOnlyTheFieldsThatNeedItAndEndsLinesWithCrLf) {
  const struct {
    std::string field;
    char separator;
    std::string written;
  } cases[] = {
      {"García López", ',', "García López"},
      {"López, Ana", ',', "\"López, Ana\""},
      {"López, Ana", ';', "López, Ana"},
      {"12,50", ';', "12,50"},
      {"a;b", ';', "\"a;b\""},
      {"dice \"hola\"", ',', "\"dice \"\"hola\"\"\""},
      {"dos\nlíneas", ',', "\"dos\nlíneas\""},
      {"fin\r", ',', "\"fin\r\""},
      {"", ',', ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    WriteCsv(OneRow({{c.field}}), out, c.separator);
    EXPECT_EQ(out.str(), "c0\r\n" + c.written + "\r\n") << c.field;
  }
}

TEST(TextTable, JsonKeepsNumbersNumbersAndMissingValuesNull) {
  std::ostringstream out;
  WriteJson(OneRow({{"7", true}, {"detenida"}, {"", false, true}, {"965.00", true}}), out);
  EXPECT_EQ(
      out.str(),
      "[\n  {\n    \"c0\": 7,\n    \"c1\": \"detenida\",\n    \"c2\": null,\n    \"c3\": 965.0\n  }\n]\n");
}

TEST(TextTable, ColumnsAlignByTheCharactersShown) {
  TextTable table;
  table.columns = {"nombre", "puntos"};
  table.rows = {{{"Peña"}, {"5.00", true}}, {{"Ana"}, {"120.50", true}}};
  std::ostringstream out;
  WriteAligned(table, out);
  EXPECT_EQ(out.str(), "nombre  puntos\nPeña      5.00\nAna     120.50\n");
}

TEST(TextTable, DecimalsWithAPointOrTheSuitesComma) {
  EXPECT_EQ(Decimal(965, 2, false), "965.00");
  EXPECT_EQ(Decimal(12.5, 2, true), "12,50");
  EXPECT_EQ(Decimal(1001, 0, true), "1001");
}

}  // namespace
}  // namespace host
