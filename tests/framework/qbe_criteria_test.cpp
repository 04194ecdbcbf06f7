// The query-by-example criteria: literals by field type, the fixed operators, where the
// criteria go in a statement, and what is refused before any statement is built.
#include <gtest/gtest.h>

#include "framework/QbeCriteria.h"
#include "platform/data/client_data_set.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/utf.h"

namespace {

using framework::QbeCriterion;
using framework::QbeLiteral;
using framework::QbeStatement;

// One input and its expected SQL text. The value must not be null, because the printer below
// converts it without a check.
struct LiteralCase {
  data::TFieldType type;
  const char16_t* value;
  const char16_t* literal;  // nullptr: refused
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LiteralCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const LiteralCase& c, std::ostream* os) {
  *os << rtl::ToUtf8(data::FieldTypeName(c.type)) << " " << rtl::ToUtf8(c.value);
}

class QbeLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(QbeLiteralTest, BuildsTheLiteralOfTheFieldsTypeOrRefuses) {
  const LiteralCase& c = GetParam();
  // A null pointer means refusal, whereas an expected literal of two quotes is a valid result: an
  // empty memo text gives ''.
  if (c.literal == nullptr) {
    EXPECT_THROW(QbeLiteral(c.type, c.value, u"CAMPO"), rtl::EDatabaseError);
  } else {
    EXPECT_EQ(QbeLiteral(c.type, c.value, u"CAMPO"), c.literal);
  }
}

// Some limits the cases fix: 9000000000 does not fit in 32 bits but passes as a large integer,
// while the twenty nines exceed 64 bits and are refused. The BCD value has 29 digits, more than a
// double can hold, so it must not pass through one. "1.000,5" is refused because it has two
// separators, as there is no thousands separator. "05/03/2024" is read day first and becomes March
// 5; 2023-02-29 is refused because 2023 is no leap year.
INSTANTIATE_TEST_SUITE_P(
    Cases, QbeLiteralTest,
    ::testing::Values(
        // Integers: reprinted, so nothing but digits and a sign survives.
        LiteralCase{data::ftInteger, u"1001", u"1001"}, LiteralCase{data::ftInteger, u" -7 ", u"-7"},
        LiteralCase{data::ftSmallint, u"+0012", u"12"},
        LiteralCase{data::ftLargeint, u"9000000000", u"9000000000"},
        LiteralCase{data::ftInteger, u"1 OR 1=1", nullptr}, LiteralCase{data::ftInteger, u"1;", nullptr},
        LiteralCase{data::ftInteger, u"", nullptr}, LiteralCase{data::ftInteger, u"-", nullptr},
        LiteralCase{data::ftInteger, u"1.5", nullptr}, LiteralCase{data::ftInteger, u"0x10", nullptr},
        LiteralCase{data::ftLargeint, u"99999999999999999999", nullptr},
        // Decimals: either separator, printed with a point, no precision lost.
        LiteralCase{data::ftFloat, u"1001", u"1001"}, LiteralCase{data::ftFloat, u"12,50", u"12.5"},
        LiteralCase{data::ftFloat, u"12.5", u"12.5"}, LiteralCase{data::ftFloat, u"-0,000", u"0"},
        LiteralCase{data::ftCurrency, u",25", u"0.25"},
        LiteralCase{data::ftBCD, u"12345678901234567890.123456789", u"12345678901234567890.123456789"},
        LiteralCase{data::ftFloat, u"1e5", nullptr}, LiteralCase{data::ftFloat, u"1.2.3", nullptr},
        LiteralCase{data::ftFloat, u"1.000,5", nullptr}, LiteralCase{data::ftFloat, u"--1", nullptr},
        LiteralCase{data::ftFloat, u".", nullptr}, LiteralCase{data::ftFloat, u"1001 --", nullptr},
        // Texts: quoted, inner quotes doubled, kept as typed (blanks too).
        LiteralCase{data::ftString, u"Ana", u"'Ana'"}, LiteralCase{data::ftString, u"O'Brien", u"'O''Brien'"},
        LiteralCase{data::ftString, u"'; DROP TABLE BI_EMPLE; --", u"'''; DROP TABLE BI_EMPLE; --'"},
        LiteralCase{data::ftWideString, u"x' OR '1'='1", u"'x'' OR ''1''=''1'"},
        LiteralCase{data::ftFixedChar, u" A ", u"' A '"}, LiteralCase{data::ftMemo, u"", u"''"},
        LiteralCase{data::ftString, u"/* nada */", u"'/* nada */'"},
        // Dates: the session's short format or ISO, always an ISO date text.
        LiteralCase{data::ftDate, u"05/03/2024", u"'2024-03-05'"},
        LiteralCase{data::ftDate, u"2024-02-29", u"'2024-02-29'"},
        LiteralCase{data::ftDateTime, u"31/12/1999", u"'1999-12-31'"},
        LiteralCase{data::ftDate, u"2023-02-29", nullptr}, LiteralCase{data::ftDate, u"32/01/2024", nullptr},
        LiteralCase{data::ftDate, u"2024-01-01' OR '1'='1", nullptr}, LiteralCase{data::ftDate, u"", nullptr},
        // Booleans and the types a criterion cannot use.
        LiteralCase{data::ftBoolean, u"S", u"TRUE"}, LiteralCase{data::ftBoolean, u"false", u"FALSE"},
        LiteralCase{data::ftBoolean, u"quizás", nullptr}, LiteralCase{data::ftBlob, u"1", nullptr},
        LiteralCase{data::ftTime, u"10:00", nullptr}));

TEST(QbeLiteral, RefusesATextWithANul) {
  // The explicit length 3 keeps the NUL and the "b"; built from the pointer alone, the string
  // would end after "a".
  EXPECT_THROW(QbeLiteral(data::ftString, rtl::String(u"a\0b", 3)), rtl::EDatabaseError);
}

TEST(QbeLiteral, TheMessageNamesTheFieldAndTheValue) {
  try {
    QbeLiteral(data::ftInteger, u"1 OR 1=1", u"COD_EMPL");
    // Reached only if nothing was thrown, so a value accepted by mistake cannot pass unnoticed.
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Valor no válido para el campo COD_EMPL: 1 OR 1=1");
  }
}

// An operator goes into the statement as bare SQL, with no quoting to contain it, so it has to
// match one of a fixed set as a whole.
TEST(QbeOperator, OnlyTheFixedOperators) {
  for (const char16_t* op : {u"=", u"<>", u"<", u">", u"<=", u">="})
    EXPECT_EQ(framework::QbeOperator(op), op);
  // Blanks around the word are trimmed and its case is raised, so the statement always receives
  // the set's own spelling.
  EXPECT_EQ(framework::QbeOperator(u" like "), u"LIKE");
  // "!=", "IN" and "IS" are refused too, although SQL knows them: the rule is membership in the
  // set, not valid syntax.
  for (const char16_t* op : {u"", u"==", u"!=", u"OR", u"= 1 OR 1 =", u"IN", u"IS", u"; DROP", u"--"})
    EXPECT_THROW(framework::QbeOperator(op), rtl::EDatabaseError) << rtl::ToUtf8(op);
}

// A data set with the employee query's fields.
class QbeStatementTest : public ::testing::Test {
 protected:
  // The data set is never opened; building a statement needs only the names and types of its
  // fields. FEC_ASIG is declared although kEmployees does not select it, which lets a test tell a
  // known field from a selectable one.
  QbeStatementTest() {
    cds_.AddField(u"COD_EMPL", data::ftFloat, 0, true);
    cds_.AddField(u"NOM_EMPL", data::ftString, 40);
    cds_.AddField(u"APE_EMPL", data::ftString, 40);
    cds_.AddField(u"FEC_ASIG", data::ftDate);
  }
  rtl::String Statement(rtl::StringView sql, std::vector<QbeCriterion> criteria) {
    return QbeStatement(sql, cds_, criteria);
  }
  data::TClientDataSet cds_;
};

constexpr char16_t kEmployees[] =
    u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = "
    u"B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR";

// The field name is matched without regard to case and replaced by its select-list column:
// "cod_empl" becomes A.COD_EMPL, since the bare name would be ambiguous between the two tables.
// The number stays unquoted and the text is quoted.
TEST_F(QbeStatementTest, CriteriaUseTheSelectListsColumnAndKeepTheOldCondition) {
  EXPECT_EQ(
      Statement(kEmployees, {{u"cod_empl", u">", u"1002"}, {u"NOM_EMPL", u"like", u"An%"}}),
      u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE (A.COD_EMPR = "
      u"B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR) AND A.COD_EMPL > 1002 AND "
      u"B.NOM_EMPL LIKE 'An%'");
}

// AND binds tighter than OR. Without the parentheses the condition would mean company 1, or
// company 2 with the name Ana, and every employee of company 1 would be returned.
TEST_F(QbeStatementTest, AnOrInTheOldConditionStaysInsideItsParentheses) {
  EXPECT_EQ(
      Statement(u"SELECT * FROM BI_EMPLE WHERE COD_EMPR = 1 OR COD_EMPR = 2", {{u"NOM_EMPL", u"=", u"Ana"}}),
      u"SELECT * FROM BI_EMPLE WHERE (COD_EMPR = 1 OR COD_EMPR = 2) AND NOM_EMPL = 'Ana'");
}

TEST_F(QbeStatementTest, AStatementWithoutWhereGetsOneBeforeItsOrdering) {
  EXPECT_EQ(
      Statement(u"SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE ORDER BY NOM_EMPL", {{u"COD_EMPL", u"=", u"7"}}),
      u"SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL = 7 ORDER BY NOM_EMPL");
  // A criterion must name a field of the data set, so the alias needs one of its own before it can
  // be used.
  cds_.AddField(u"NOMBRE", data::ftString, 40);
  // The alias is replaced by E.NOM_EMPL because standard SQL does not let WHERE refer to a
  // select-list alias. The new condition has to stand before GROUP BY.
  EXPECT_EQ(
      Statement(u"SELECT E.NOM_EMPL AS NOMBRE, COUNT(*) N FROM BI_EMPLE E WHERE E.ACT_ESTA = 'A' GROUP BY "
                u"E.NOM_EMPL;",
                {{u"NOMBRE", u"<>", u"x"}}),
      u"SELECT E.NOM_EMPL AS NOMBRE, COUNT(*) N FROM BI_EMPLE E WHERE (E.ACT_ESTA = 'A') AND E.NOM_EMPL <> "
      u"'x' "
      u"GROUP BY E.NOM_EMPL")
      << "an alias names the expression; a final semicolon is dropped";
}

// The first ORDER BY is inside a quoted text, and the second, like the inner WHERE, is inside
// parentheses. Taking either for the outer clause would split the literal or filter the subquery;
// here the criterion belongs at the very end.
TEST_F(QbeStatementTest, WordsInsideQuotesAndSubqueriesAreNotTheOuterQuerys) {
  EXPECT_EQ(
      Statement(
          u"SELECT NOM_EMPL FROM BI_EMPLE WHERE NOM_EMPL <> 'ORDER BY' AND COD_EMPL IN (SELECT COD_EMPL "
          u"FROM BP_ASINS WHERE COD_INSI = 1 ORDER BY 1)",
          {{u"NOM_EMPL", u"=", u"b"}}),
      u"SELECT NOM_EMPL FROM BI_EMPLE WHERE (NOM_EMPL <> 'ORDER BY' AND COD_EMPL IN (SELECT COD_EMPL FROM "
      u"BP_ASINS WHERE COD_INSI = 1 ORDER BY 1)) AND NOM_EMPL = 'b'");
}

// With nothing to add, not even the parentheses around the old condition appear, so the text
// compares equal to the original.
TEST_F(QbeStatementTest, NoCriteriaLeaveTheStatementAsItIs) {
  EXPECT_EQ(Statement(kEmployees, {}), kEmployees);
}

TEST_F(QbeStatementTest, RefusesWhatIsNoFieldOrNoPlainSelect) {
  struct Refused {
    const char16_t* sql;
    QbeCriterion criterion;
  };
  // The first seven cases fail because of the criterion, or because its column cannot be found in
  // the select list. From the second statement after a semicolon onwards the criterion is an
  // ordinary one and the statement is at fault: comments, an open quote or parenthesis, a UNION,
  // where a condition at the end would filter only the last SELECT, and anything that does not
  // start as a plain SELECT.
  const Refused cases[] = {
      {kEmployees, {u"SAL_EMPL", u"=", u"1"}},            // not a field of the data set
      {kEmployees, {u"FEC_ASIG", u"=", u"2024-01-01"}},   // a field, but not in the select list
      {kEmployees, {u"COD_EMPL", u"LIKE", u"1%"}},        // LIKE on a number
      {kEmployees, {u"COD_EMPL", u"= 1 OR", u"1"}},       // operator outside the set
      {kEmployees, {u"COD_EMPL", u"=", u"1001 OR 1=1"}},  // injection through a number
      {kEmployees, {u"COD_EMPL) OR (1", u"=", u"1"}},     // injection through the field name
      {u"SELECT COD_EMPL + 1, NOM_EMPL FROM BI_EMPLE",
       {u"COD_EMPL", u"=", u"1"}},  // only inside an expression
      {u"SELECT * FROM BI_EMPLE; DELETE FROM BI_EMPLE", {u"NOM_EMPL", u"=", u"a"}},
      {u"SELECT * FROM BI_EMPLE -- x", {u"NOM_EMPL", u"=", u"a"}},
      {u"SELECT * FROM BI_EMPLE /* x */", {u"NOM_EMPL", u"=", u"a"}},
      {u"SELECT * FROM BI_EMPLE WHERE NOM_EMPL = 'a", {u"NOM_EMPL", u"=", u"a"}},
      {u"SELECT * FROM BI_EMPLE WHERE (1 = 1", {u"NOM_EMPL", u"=", u"a"}},
      {u"SELECT * FROM BI_EMPLE UNION SELECT * FROM BI_EMPLE", {u"NOM_EMPL", u"=", u"a"}},
      {u"DELETE FROM BI_EMPLE", {u"NOM_EMPL", u"=", u"a"}},
      {u"WITH X AS (SELECT 1) SELECT * FROM X", {u"NOM_EMPL", u"=", u"a"}},
      {u"SELECT 1", {u"NOM_EMPL", u"=", u"a"}},
  };
  // The message prints the statement and all three parts of the criterion, since the cases share
  // one assertion and could not be told apart otherwise.
  for (const auto& c : cases)
    EXPECT_THROW(Statement(c.sql, {c.criterion}), rtl::EDatabaseError)
        << rtl::ToUtf8(c.sql) << " / " << rtl::ToUtf8(c.criterion.FieldName) << " "
        << rtl::ToUtf8(c.criterion.Operator) << " " << rtl::ToUtf8(c.criterion.Value);
}

// Here the name belongs to an expression, so the whole expression is repeated in parentheses,
// which keeps its own operators together: A.COD_EMPL * 2 becomes (A.COD_EMPL * 2) > 4. A plain
// column, as in the tests above, gets no parentheses.
TEST_F(QbeStatementTest, AnAliasAfterAnExpressionNamesIt) {
  EXPECT_EQ(
      Statement(
          u"SELECT UPPER(B.NOM_EMPL) NOM_EMPL, 'x' APE_EMPL, A.COD_EMPL * 2 AS COD_EMPL FROM BI_EMPLE B",
          {{u"NOM_EMPL", u"=", u"ANA"}, {u"APE_EMPL", u"=", u"x"}, {u"COD_EMPL", u">", u"4"}}),
      u"SELECT UPPER(B.NOM_EMPL) NOM_EMPL, 'x' APE_EMPL, A.COD_EMPL * 2 AS COD_EMPL FROM BI_EMPLE B WHERE "
      u"(UPPER(B.NOM_EMPL)) = 'ANA' AND ('x') = 'x' AND (A.COD_EMPL * 2) > 4");
}

// With * there is no select-list item to translate, so the field's own name is written. The
// day-first date is turned into its ISO form on the way.
TEST_F(QbeStatementTest, AStarLetsAnyPlainFieldNameBeUsed) {
  EXPECT_EQ(Statement(u"SELECT * FROM BP_ASINS WHERE COD_EMPR = :P_COD_EMPR",
                      {{u"FEC_ASIG", u">=", u"01/01/2024"}}),
            u"SELECT * FROM BP_ASINS WHERE (COD_EMPR = :P_COD_EMPR) AND FEC_ASIG >= '2024-01-01'");
}

}  // namespace
