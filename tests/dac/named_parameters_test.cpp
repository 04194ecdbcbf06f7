// The :NAME to $n rewrite for PostgreSQL, case by case.
#include "platform/dac/postgres/named_parameters.h"

#include <gtest/gtest.h>

namespace {

// Feeds SQL text to the parameter rewriter and compares the rewritten text, the parameter names
// and the flags it returns, with no database involved. Each row of the main table gives the input,
// the expected output and the names in the order of their $n numbers. The later tests cover the
// flags for a second statement, for empty input and for $n parameters already in the text.
struct Case {
  const char* sql;
  const char* text;
  std::vector<std::string> names;
};

// A repeated name reuses its number whatever its case, and the first spelling is the one kept: :A,
// :b, :a becomes $1, $2, $1 with names A and b. Colons inside quotes, dollar quotes, comments and
// :: casts stay as they are, and so does :1, because a name cannot start with a digit.
const Case kCases[] = {
    {"SELECT :A, :b, :a", "SELECT $1, $2, $1", {"A", "b"}},
    {"WHERE COD_EMPR = :P_COD_EMPR AND X = :P_COD_EMPR2",
     "WHERE COD_EMPR = $1 AND X = $2",
     {"P_COD_EMPR", "P_COD_EMPR2"}},
    {"SELECT ':A', 'it''s :B', :C", "SELECT ':A', 'it''s :B', $1", {"C"}},
    {"SELECT \":A\", \"x\"\":B\", :C", "SELECT \":A\", \"x\"\":B\", $1", {"C"}},
    {"SELECT E'\\':A', :B", "SELECT E'\\':A', $1", {"B"}},
    {"SELECT E'\\\\', :A", "SELECT E'\\\\', $1", {"A"}},
    {"SELECT 'a\\', :A", "SELECT 'a\\', $1", {"A"}},  // no backslash escapes outside E'..'
    {"SELECT $$ :A $$, $t$ :B $t$, :C", "SELECT $$ :A $$, $t$ :B $t$, $1", {"C"}},
    {"SELECT x::int, :A::text, :B ::date", "SELECT x::int, $1::text, $2 ::date", {"A", "B"}},
    {"-- :A\nSELECT :B", "-- :A\nSELECT $1", {"B"}},
    {"SELECT /* :A /* :B */ :C */ :D", "SELECT /* :A /* :B */ :C */ $1", {"D"}},
    {"SELECT a$b, :X", "SELECT a$b, $1", {"X"}},
    {"SELECT : A, :1", "SELECT : A, :1", {}},
    {"SELECT 'unterminated :A", "SELECT 'unterminated :A", {}},
};

}  // namespace

TEST(NamedParameters, RewritesOnlyRealParameters) {
  for (const auto& c : kCases) {
    const auto r = dac::RewriteNamedParameters(c.sql);
    EXPECT_EQ(r.text, c.text) << c.sql;
    EXPECT_EQ(r.names, c.names) << c.sql;
    // No entry holds a second statement or a $n of its own, so a flag set here means the scanner
    // misread a quote or a comment.
    EXPECT_FALSE(r.several_statements) << c.sql;
    EXPECT_FALSE(r.positional_parameters) << c.sql;
  }
}

TEST(NamedParameters, FindsSecondStatementsOutsideQuotesAndComments) {
  const struct {
    const char* sql;
    bool several;
    bool empty;
  } cases[] = {
      {"SELECT 1; SELECT 2", true, false},
      {"SELECT 1;DROP TABLE x", true, false},
      {"SELECT 1;", false, false},
      {"SELECT 1; ; -- done\n /* end */", false, false},
      {"SELECT ';DROP', \";x\", $$;y$$ -- ;z", false, false},
      {"   ", false, true},
      {"; -- nothing", false, true},
  };
  // A semicolon counts when more SQL follows it. Trailing semicolons, blanks and comments do not
  // make a second statement, and text made of nothing else is reported as empty.
  for (const auto& c : cases) {
    const auto r = dac::RewriteNamedParameters(c.sql);
    EXPECT_EQ(r.several_statements, c.several) << c.sql;
    EXPECT_EQ(r.empty, c.empty) << c.sql;
  }
}

TEST(NamedParameters, NoticesPositionalParameters) {
  // The rewriter numbers its own parameters from $1, so a $1 already in the text would clash with
  // them. It is reported when it stands outside quotes.
  EXPECT_TRUE(dac::RewriteNamedParameters("SELECT $1, :A").positional_parameters);
  EXPECT_FALSE(dac::RewriteNamedParameters("SELECT '$1', $$ $2 $$").positional_parameters);
}
