// Text utilities of the general library: fixed-length texts and splitting into words.
#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "platform/rtl/utf.h"

namespace {

using rtl::String;

class Text : public ::testing::Test {
 protected:
  TDtmGnLibre lib;
};

TEST_F(Text, CorregirLongitud) {
  struct Case {
    rtl::SmallInt length;
    const char16_t* text;
    rtl::Char cut, fill, justify;
    const char16_t* want;
  } cases[] = {
      {5, u"42", u'D', u'0', u'D', u"00042"},
      {5, u"42", u'D', u'0', u'I', u"42000"},
      {3, u"ABCDE", u'D', u' ', u'D', u"ABC"},
      {3, u"ABCDE", u'I', u' ', u'D', u"CDE"},
      {5, u"ABCDE", u'X', u' ', u'Y', u"ABCDE"},
      {3, u"ABCDE", u'X', u' ', u'D', u""},
      {8, u"ABC", u'X', u'*', u'D', u"*****ABC"},
      {8, u"ABC", u'D', u'*', u'X', u""},
      {3, u"ABCDE", u'd', u' ', u'D', u""},
      {5, u"42", u'D', u'0', u'i', u""},
      {-1, u"ABC", u'D', u' ', u'D', u""},
      {-1, u"", u'D', u' ', u'D', u""},
      {-1, u"ABC", u'I', u' ', u'D', u""},
      {0, u"ABC", u'D', u' ', u'D', u""},
      {0, u"ABC", u'I', u' ', u'D', u""},
      {0, u"", u'X', u' ', u'X', u""},
      {3, u"", u'D', u'\u00f1', u'I', u"\u00f1\u00f1\u00f1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " '" + rtl::ToUtf8(c.text) + "' " + char(c.cut) +
                 char(c.justify));
    EXPECT_EQ(lib.CorregirLongitud(c.length, c.text, c.cut, c.fill, c.justify), c.want);
  }
}

TEST_F(Text, CorregirLongitudOnTextsLongerThan16Bits) {
  // 40000 characters exceed the SmallInt maximum of 32767, so the text's own size must not pass
  // through a 16-bit number. The marks at both ends show which end a cut kept.
  String longText(40000, u'x');
  longText.front() = u'<';
  longText.back() = u'>';
  EXPECT_EQ(lib.CorregirLongitud(3, longText, u'D', u' ', u'D'), u"<xx");
  EXPECT_EQ(lib.CorregirLongitud(3, longText, u'I', u' ', u'D'), u"xx>");
  // 32767 is the largest length the SmallInt parameter can ask for; it is tried once for cutting
  // and once for filling.
  const String cut = lib.CorregirLongitud(32767, longText, u'I', u' ', u'D');
  EXPECT_EQ(cut.size(), 32767u);
  EXPECT_EQ(cut.back(), u'>');
  const String filled = lib.CorregirLongitud(32767, u"ab", u'D', u'.', u'I');
  EXPECT_EQ(filled.size(), 32767u);
  EXPECT_EQ(filled.substr(0, 3), u"ab.");
}

// Only spaces separate words. A tab stays inside its piece, but a piece made up of nothing except
// tabs and control characters is left out.
TEST_F(Text, SepararPalabras) {
  struct Case {
    const char16_t* text;
    std::vector<String> want;
  } cases[] = {
      {u"  uno  dos tres ", {u"uno", u"dos", u"tres"}},
      {u"", {}},
      {u"    ", {}},
      {u"uno\tdos", {u"uno\tdos"}},
      {u"uno\t dos", {u"uno\t", u"dos"}},  // the piece keeps its tab
      {u"a \t\x01 b", {u"a", u"b"}},       // only tabs and control characters: no word
      {u"\u00f1and\u00fa caf\u00e9", {u"\u00f1and\u00fa", u"caf\u00e9"}},
      {u"solo", {u"solo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::ToUtf8(c.text));
    EXPECT_EQ(lib.SepararPalabras(c.text), c.want);
  }
}

TEST_F(Text, SepararPalabrasOnTextsLongerThan16Bits) {
  String sentence;
  // 10000 words of four characters plus the last three make 40003 characters, so positions beyond
  // the 16-bit range are needed to reach the final word.
  for (int i = 0; i < 10000; ++i) sentence += u"pal ";
  sentence += u"fin";
  ASSERT_GT(sentence.size(), 40000u);
  const TArrayPalabras words = lib.SepararPalabras(sentence);
  ASSERT_EQ(words.size(), 10001u);
  EXPECT_EQ(words.front(), u"pal");
  EXPECT_EQ(words.back(), u"fin");
}

}  // namespace
