// Splitting schema scripts into single statements.
#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "schema/statement_splitter.h"

using schema::SplitStatements;
using Statements = std::vector<std::string>;

struct SplitCase {
  const char* name;
  const char* script;
  Statements expected;
};

class SplitStatementsCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStatementsCases, GivesEachStatementWithoutCommentsOrTerminator) {
  EXPECT_EQ(SplitStatements(GetParam().script), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, SplitStatementsCases,
    ::testing::Values(
        SplitCase{"Plain",
                  "CREATE TABLE A (X INTEGER);\n\nCREATE TABLE B (Y INTEGER);\n",
                  {"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"}},
        SplitCase{"LastWithoutSemicolon", "SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
        SplitCase{"CommentsDropped",
                  "-- head; not a statement\nSELECT 1 /* a; b */ + 2; -- tail;\n",
                  {"SELECT 1   + 2"}},
        SplitCase{"SemicolonInQuotes",
                  "INSERT INTO T VALUES ('a;b', 'it''s; x'); SELECT \"c;d\" FROM T;",
                  {"INSERT INTO T VALUES ('a;b', 'it''s; x')", "SELECT \"c;d\" FROM T"}},
        SplitCase{"DashesInQuotes", "SELECT '--x'; SELECT 2;", {"SELECT '--x'", "SELECT 2"}},
        SplitCase{"TriggerBody",
                  "CREATE TRIGGER T1 AFTER INSERT ON A BEGIN UPDATE A SET X = CASE WHEN X > 0 THEN 1 "
                  "ELSE 0 END; DELETE FROM B; END; SELECT 1;",
                  {"CREATE TRIGGER T1 AFTER INSERT ON A BEGIN UPDATE A SET X = CASE WHEN X > 0 THEN 1 "
                   "ELSE 0 END; DELETE FROM B; END",
                   "SELECT 1"}},
        SplitCase{
            "DollarQuote",
            "CREATE FUNCTION F() RETURNS INT AS $f$ BEGIN RETURN 1; END $f$ LANGUAGE plpgsql; "
            "SELECT $1;",
            {"CREATE FUNCTION F() RETURNS INT AS $f$ BEGIN RETURN 1; END $f$ LANGUAGE plpgsql", "SELECT $1"}},
        SplitCase{"BlockWordsInsideNamesDoNotCount",
                  "CREATE TABLE T (BEGIN_AT INTEGER, END_AT INTEGER); SELECT 1;",
                  {"CREATE TABLE T (BEGIN_AT INTEGER, END_AT INTEGER)", "SELECT 1"}},
        SplitCase{"OnlyComments", "-- nothing\n/* at all */\n;;", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitStatements, RefusesAnUnclosedQuoteCommentOrBlock) {
  for (const char* script : {"SELECT 'abc; SELECT 2;", "SELECT 1; /* open", "SELECT $x$ open;",
                             "CREATE TRIGGER T AFTER INSERT ON A BEGIN DELETE FROM B;"}) {
    EXPECT_THROW(SplitStatements(script), rtl::EDatabaseError) << script;
  }
}
