// The extra-parameters parser: tokens, quotes and the AND clause, on the host's own kinds of
// input and on input that used to trip it (long, unbalanced, quotes inside words).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "entry/ParamParser.h"
#include "platform/rtl/utf.h"

namespace entry {
namespace {

using ::testing::ElementsAreArray;

struct ParserCase {
  const char* name;
  const char16_t* text;
  std::vector<rtl::String> tokens;
  rtl::String andClause;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ParserCase's namespace.
// It prints the case name in place of the raw bytes of the struct.
void PrintTo(const ParserCase& c, std::ostream* os) { *os << c.name; }

class ParamParserTable : public ::testing::TestWithParam<ParserCase> {};

TEST_P(ParamParserTable, SplitsAsTheHostExpects) {
  const ParserCase& c = GetParam();
  const TParsedParams parsed = ParseParams(c.text);
  // Order counts as well as content. The clause is compared as UTF-8 so that a mismatch prints as
  // readable text.
  EXPECT_THAT(parsed.Tokens, ElementsAreArray(c.tokens));
  EXPECT_EQ(rtl::ToUtf8(parsed.AndClause), rtl::ToUtf8(c.andClause));
}

// A token that starts with AND, in either case, is a clause. The first becomes AndClause and later
// ones are dropped, not kept as tokens: "and1 dos AND3 cuatro" leaves dos and cuatro. BRAND merely
// contains AND and stays a token, while ANDES counts. A leading blank yields one empty entry, but
// text of blanks alone yields none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamParserTable,
    ::testing::Values(
        ParserCase{"QuotedAndClauseInTheMiddle",
                   u"uno \"AND COD_EMPL = 5\" tres",
                   {u"uno", u"tres"},
                   u"AND COD_EMPL = 5"},
        ParserCase{"FirstAndInListOrderWins", u"and1 dos AND3 cuatro", {u"dos", u"cuatro"}, u"and1"},
        ParserCase{"NoAndClause", u"uno dos", {u"uno", u"dos"}, u""},
        ParserCase{"LeadingBlankGivesOneEmptyEntry", u" uno dos", {u"", u"uno", u"dos"}, u""},
        ParserCase{"UnclosedQuoteGivesAnEmptyEntryThenWords",
                   u"\"uno dos tres",
                   {u"", u"uno", u"dos", u"tres"},
                   u""},
        ParserCase{"SeveralBlanksAndTrailingBlanks", u"uno    dos   ", {u"uno", u"dos"}, u""},
        ParserCase{"TabsAreTrimmedFromTokens", u"\tuno dos\t", {u"uno", u"dos"}, u""},
        ParserCase{"QuotedTokenKeepsInnerBlanksTrimmed", u"\"  a b  \" c", {u"a b", u"c"}, u""},
        ParserCase{"EmptyQuotes", u"\"\" x", {u"", u"x"}, u""},
        ParserCase{"QuoteInsideAWordEndsTheWord", u"ab\"cd ef\" gh", {u"ab", u"cd ef", u"gh"}, u""},
        ParserCase{"AndOnlyAsPrefixCounts", u"BRAND ANDES", {u"BRAND"}, u"ANDES"},
        ParserCase{"LoneQuote", u"\"", {u""}, u""}, ParserCase{"OneWord", u"AND", {}, u"AND"},
        ParserCase{"OnlyBlanks", u"   ", {}, u""}));

// 25000 words of 4 characters make 100000, and the quoted clause at the end must still be found
// with its inner blank kept.
TEST(ParamParser, HundredThousandCharactersOfWordsInOnePass) {
  rtl::String text;
  for (int i = 0; i < 25000; ++i) text += u"abc ";
  text += u"\"AND X\"";
  const TParsedParams parsed = ParseParams(text);
  EXPECT_EQ(parsed.Tokens.size(), 25000u);
  EXPECT_EQ(parsed.AndClause, u"AND X");
}

TEST(ParamParser, OneWordLongerThanSixteenBitsStaysWhole) {
  // 70000 is above 65535; a length held in 16 bits would wrap to 4464.
  const rtl::String word(70000, u'x');
  const TParsedParams parsed = ParseParams(word + u" y");
  ASSERT_EQ(parsed.Tokens.size(), 2u);
  EXPECT_EQ(parsed.Tokens[0].size(), 70000u);
}

TEST(ParamParser, ManyUnbalancedQuotesEnd) {
  // 100000 quotes make 50000 pairs. A closing quote may be followed at once by the next opening
  // one, and the parser must advance past each pair or it would never end.
  const rtl::String quotes(100000, u'"');
  const TParsedParams parsed = ParseParams(quotes);
  // Pairs of quotes are empty tokens.
  EXPECT_EQ(parsed.Tokens.size(), 50000u);
}

}  // namespace
}  // namespace entry
