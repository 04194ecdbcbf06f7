#include "platform/rtl/strings.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/rtl/utf.h"

using namespace rtl;

namespace {

struct TrimCase {
  StringView input, both, left, right;
};

TEST(Strings, TrimRemovesBlanksAndControlCharacters) {
  const TrimCase cases[] = {
      {u"", u"", u"", u""},
      {u"   ", u"", u"", u""},
      {u" \t\r\nabc \x01", u"abc", u"abc \x01", u" \t\r\nabc"},
      {u"a b", u"a b", u"a b", u"a b"},
      // Only codes up to 32 count: a no-break space stays.
      {u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0", u"\u00A0x\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.input), c.both);
    EXPECT_EQ(TrimLeft(c.input), c.left);
    EXPECT_EQ(TrimRight(c.input), c.right);
  }
}

struct CaseMapping {
  StringView lower, upper;
};

TEST(Strings, AnsiCaseMappingCoversUnicodeAndSurrogatePairs) {
  const CaseMapping cases[] = {
      {u"liquidación insignias", u"LIQUIDACIÓN INSIGNIAS"},
      {u"ñandú über", u"ÑANDÚ ÜBER"},
      {u"σοφία", u"ΣΟΦΊΑ"},
      {u"\U00010428x", u"\U00010400X"},  // Deseret: both sides are surrogate pairs
      {u"123 -_", u"123 -_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiUpperCase(c.lower), c.upper);
    EXPECT_EQ(AnsiLowerCase(c.upper), c.lower);
  }
  // One to one mapping: the sharp s keeps its length, a lone surrogate passes through.
  EXPECT_EQ(AnsiUpperCase(u"straße"), u"STRAßE");
  EXPECT_EQ(AnsiUpperCase(String(u"a\xD800"
                                 u"b")),
            String(u"A\xD800"
                   u"B"));
}

// The plain forms change only ASCII letters, as the platform's do.
TEST(Strings, UpperCaseAndLowerCaseChangeOnlyAsciiLetters) {
  const CaseMapping cases[] = {
      {u"zinscalc", u"ZINSCALC"}, {u"é", u"é"},           {u"Ñ", u"Ñ"},
      {u"peña", u"PEñA"},         {u"nómina", u"NóMINA"}, {u"σ\U00010428", u"σ\U00010428"},
      {u"az@[`{", u"AZ@[`{"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpperCase(c.lower), c.upper) << rtl::ToUtf8(c.lower);
  EXPECT_EQ(LowerCase(u"Ñ"), u"Ñ");
  EXPECT_EQ(LowerCase(u"PEÑA NóMINA"), u"peÑa nómina");
  EXPECT_EQ(LowerCase(u"AZ@[`{"), u"az@[`{");
}

struct CompareCase {
  StringView a, b;
  int ascii;  // sign of CompareText
  int ansi;   // sign of AnsiCompareText
};

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(Strings, CompareTextFoldsAsciiOnlyAndTheAnsiFormsFoldUnicode) {
  const CompareCase cases[] = {
      {u"ZInsCalc", u"zinscalc", 0, 0},
      {u"abc", u"ABC", 0, 0},
      {u"a", u"B", -1, -1},
      {u"b", u"A", 1, 1},
      {u"ab", u"ABC", -1, -1},
      {u"abc", u"", 1, 1},
      {u"", u"", 0, 0},
      // ASCII upper case before comparing: '_' (5F) sorts after 'A' (41).
      {u"_", u"a", 1, -1},
      {u"josé", u"JOSÉ", 1, 0},
      {u"ÁRBOL", u"árbol", -1, 0},
      {u"Ñu", u"ñU", -1, 0},
      {u"\U00010400", u"\U00010428", -1, 0},
      {u"a", u"á", -1, -1},
  };
  for (const auto& c : cases) {
    const std::string label = rtl::ToUtf8(c.a) + " / " + rtl::ToUtf8(c.b);
    EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.ascii) << label;
    EXPECT_EQ(SameText(c.a, c.b), c.ascii == 0) << label;
    EXPECT_EQ(Sign(AnsiCompareText(c.a, c.b)), c.ansi) << label;
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.ansi == 0) << label;
  }
}

struct ReplaceCase {
  StringView s, from, to;
  ReplaceFlags flags;
  StringView expected;
};

TEST(Strings, StringReplace) {
  // With no flags set, only the first match is replaced and case matters; each flag lifts one of
  // these limits independently.
  constexpr ReplaceFlags kFirst = 0;
  constexpr ReplaceFlags kAll = static_cast<int>(ReplaceFlag::All);
  constexpr ReplaceFlags kIgnoreCase = static_cast<int>(ReplaceFlag::IgnoreCase);
  constexpr ReplaceFlags kAllIgnoreCase = ReplaceFlag::All | ReplaceFlag::IgnoreCase;
  // The search goes on after the matched text, not after its first character: in aaa the pair at
  // the start becomes b, and the single a left over gives ba. The same rule keeps a replacement
  // that contains the pattern from growing without end.
  const ReplaceCase cases[] = {
      {u"a-b-c", u"-", u"+", kFirst, u"a+b-c"},
      {u"a-b-c", u"-", u"+", kAll, u"a+b+c"},
      {u"a-b-c", u"-", u"", kAll, u"abc"},
      {u"Prog.EXE.exe", u".exe", u"", kAll, u"Prog.EXE"},
      {u"Prog.EXE.exe", u".exe", u"", kAllIgnoreCase, u"Prog"},
      {u"Prog.EXE.exe", u".exe", u"", kIgnoreCase, u"Prog.exe"},
      {u"aaa", u"aa", u"b", kAll, u"ba"},   // no overlapping matches
      {u"aa", u"a", u"aa", kAll, u"aaaa"},  // replaced text is not searched again
      {u"abc", u"", u"x", kAll, u"abc"},    // nothing to find
      {u"", u"a", u"x", kAll, u""},
      {u"ab", u"abc", u"x", kAll, u"ab"},  // pattern longer than the text
      {u"CAÑA caña", u"ña", u"ño", kAllIgnoreCase, u"CAño caño"},
      {u"x\U00010400y", u"\U00010428", u"-", kAllIgnoreCase, u"x-y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.flags), c.expected) << String(c.s).size();
  }
  EXPECT_EQ(StringReplace(u"a.b.c", u".", u"", ReplaceFlag::All), u"abc");
}

TEST(Strings, PosAndPosExAreOneBased) {
  EXPECT_EQ(Pos(u"b", u"abcb"), 2);
  EXPECT_EQ(Pos(u"abcb", u"abcb"), 1);
  EXPECT_EQ(Pos(u"x", u"abc"), 0);
  // An empty pattern counts as not found, not as a match at position 1.
  EXPECT_EQ(Pos(u"", u"abc"), 0);
  EXPECT_EQ(Pos(u"abcd", u"abc"), 0);
  // The start offset is one-based as well, and the result still counts from the beginning of the
  // text: searching from 3 finds the b at 4. An offset of 0 or one past the end gives 0.
  EXPECT_EQ(PosEx(u"b", u"abcb", 3), 4);
  EXPECT_EQ(PosEx(u"b", u"abcb", 5), 0);
  EXPECT_EQ(PosEx(u"b", u"abcb", 0), 0);
}

struct CopyCase {
  int index, count;
  StringView expected;
};

// An index below 1 is raised to 1 without shortening the count, so {-5, 2} gives ab and not an
// empty text. The INT_MAX and INT_MIN rows catch an index plus count, or an index minus one, that
// overflows.
TEST(Strings, CopyClampsToTheText) {
  const CopyCase cases[] = {
      {1, 3, u"abc"},
      {2, 2, u"bc"},
      {0, 2, u"ab"},
      {-5, 2, u"ab"},
      {4, 10, u"de"},
      {5, 1, u"e"},
      {6, 1, u""},
      {2, 0, u""},
      {2, -1, u""},
      {1, INT_MAX, u"abcde"},
      {INT_MAX, INT_MAX, u""},
      {INT_MIN, 1, u"a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Copy(u"abcde", c.index, c.count), c.expected) << c.index << "," << c.count;
}

TEST(Strings, StringOfCharAndQuotedStr) {
  EXPECT_EQ(StringOfChar(u'0', 3), u"000");
  EXPECT_EQ(StringOfChar(u'*', 0), u"");
  EXPECT_EQ(StringOfChar(u'*', -2), u"");
  EXPECT_EQ(QuotedStr(u"it's"), u"'it''s'");
  EXPECT_EQ(QuotedStr(u""), u"''");
  // Each of the two quotes is doubled, and the enclosing pair makes six.
  EXPECT_EQ(QuotedStr(u"''"), u"''''''");
}

}  // namespace
