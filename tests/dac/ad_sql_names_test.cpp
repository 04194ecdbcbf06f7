// Names read out of SQL text: the table a cached-updates query writes to, and the spelling a
// statement gives a column.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/dac/sql_names.h"

// A FROM inside brackets, a literal or a comment is passed over, so the table found is the outer
// one, spelled as written. A second table, a join, an alias, a subquery or a quoted name gives no
// answer, since an update couldn't be aimed with certainty.
TEST(AdSqlNames, TableOfASimpleSelectOnly) {
  const struct {
    const char* sql;
    std::optional<std::string> table;
  } cases[] = {
      {"SELECT ACT_USUA, TXT_ERRO\r\nFROM GN_DLOGE\r\nWHERE 1 = 0\r\n", "GN_DLOGE"},
      {"select * from gn_dloge order by rmt_erro", "gn_dloge"},
      {"SELECT A FROM dbo.T", "dbo.T"},
      {"SELECT (SELECT MAX(X) FROM U) AS M FROM T WHERE B IN (SELECT B FROM V)", "T"},
      {"SELECT 'FROM X' AS A /* FROM Y */ FROM T", "T"},
      {"SELECT A FROM T;", "T"},
      {"SELECT A FROM T, U", std::nullopt},
      {"SELECT A FROM T JOIN U ON T.K = U.K", std::nullopt},
      {"SELECT A FROM T X WHERE X.A = 1", std::nullopt},
      {"SELECT A FROM (SELECT A FROM T) S", std::nullopt},
      {"SELECT A FROM \"T; DROP\"", std::nullopt},
      {"UPDATE T SET A = 1", std::nullopt},
      {"SELECT 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(dac::TableOfSimpleSelect(c.sql), c.table) << c.sql;
}

// The first mention wins, whatever its case. Text in literals, quoted names, comments and
// parameters doesn't count as a mention, and without one the name comes back unchanged.
TEST(AdSqlNames, SpellingComesFromTheFirstPlainMention) {
  const struct {
    const char* sql;
    const char* name;
    const char* spelling;
  } cases[] = {
      {"SELECT COUNT(COD_EMPR) AS CONTEO FROM GN_DLOGE", "conteo", "CONTEO"},
      {"SELECT cod_empr, COD_EMPR FROM T", "cod_empr", "cod_empr"},
      {"SELECT * FROM T", "cod_empr", "cod_empr"},
      {"SELECT 'CONTEO', \"Conteo\" FROM T -- CONTEO", "conteo", "conteo"},
      {"SELECT X FROM T WHERE Y = :CONTEO", "conteo", "conteo"},
  };
  for (const auto& c : cases) EXPECT_EQ(dac::SpellingInSql(c.sql, c.name), c.spelling) << c.sql;
}
