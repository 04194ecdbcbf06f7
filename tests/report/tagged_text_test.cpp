// Reading the formatting tags of report texts: what renders, what shows as written.
#include <gtest/gtest.h>

#include "platform/report/markup_check.h"
#include "platform/report/tagged_text.h"
#include "platform/rtl/utf.h"

namespace report {
namespace {

// One row serves both parameterized tests below. The name becomes part of the gtest name, so it
// must be unique and made of letters and digits.
struct Case {
  const char* name;
  std::u16string input;
  std::string markup;  // the runs, as the markup they give
  std::u16string plain;
};

class TaggedTextTest : public ::testing::TestWithParam<Case> {};

// Both readings start from the same input. In NestedSameTag the inner </b> closes only the inner
// <b>, so x and y are both bold, join in one run and give <b>xy</b>, while z stays plain.
TEST_P(TaggedTextTest, GivesMarkupAndPlainText) {
  const Case& c = GetParam();
  EXPECT_EQ(TaggedTextToMarkup(c.input), c.markup);
  EXPECT_EQ(rtl::ToUtf8(TaggedTextToPlainText(c.input)), rtl::ToUtf8(c.plain));
}

// Pango strips the tags and decodes the entities of the generated markup, and what is left must
// equal the plain text. A character left unescaped or a tag left open would fail here even if the
// expected markup of the row had the same mistake.
TEST_P(TaggedTextTest, PangoReadsTheSameText) {
  const Case& c = GetParam();
  std::string pangoText;
  ASSERT_TRUE(PangoAcceptsMarkup(TaggedTextToMarkup(c.input), &pangoText));
  EXPECT_EQ(pangoText, rtl::ToUtf8(TaggedTextToPlainText(c.input)));
}

// Markup is written from the styles of each run, not copied from the input. In BadNestingMended x
// is bold and italic and y only italic, so the italic tag is closed before </b> and opened again
// for y. StylesCombine shows the fixed order, with <i> outside <u> although the input has them the
// other way.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaggedTextTest,
    ::testing::Values(
        Case{"LogEntry", u"<b>15:</b>  Falta la fecha", "<b>15:</b>  Falta la fecha", u"15:  Falta la fecha"},
        Case{"StrayLessThanAndAmpersand", u"a < 0 & b", "a &lt; 0 &amp; b", u"a < 0 & b"},
        Case{"UpperCaseTags", u"<B>x</B> <I>y</I> <U>z</U>", "<b>x</b> <i>y</i> <u>z</u>", u"x y z"},
        Case{"SpanIsText", u"<span foreground=\"red\">rojo</span>",
             "&lt;span foreground=\"red\"&gt;rojo&lt;/span&gt;", u"<span foreground=\"red\">rojo</span>"},
        Case{"AttributesMakeText", u"<b class=x>t</b>", "&lt;b class=x&gt;t", u"<b class=x>t"},
        Case{"LongerNameIsText", u"<bold>x</bold>", "&lt;bold&gt;x&lt;/bold&gt;", u"<bold>x</bold>"},
        Case{"BlankBeforeClose", u"<b >x</b >", "<b>x</b>", u"x"},
        Case{"UnclosedTagEndsWithText", u"<b>sin cierre", "<b>sin cierre</b>", u"sin cierre"},
        Case{"CloseWithoutOpenDropped", u"x</b>y</i>", "xy", u"xy"},
        Case{"BadNestingMended", u"<b><i>x</b>y</i>", "<b><i>x</i></b><i>y</i>", u"xy"},
        Case{"NestedSameTag", u"<b><b>x</b>y</b>z", "<b>xy</b>z", u"xyz"},
        Case{"StylesCombine", u"<u><i>x</i></u>", "<i><u>x</u></i>", u"x"},
        Case{"LineBreaks", u"uno<br>dos<BR/>tres<br />cuatro</br>cinco", "uno\ndos\ntres\ncuatro\ncinco",
             u"uno\ndos\ntres\ncuatro\ncinco"},
        Case{"UnterminatedBreakIsText", u"a<br", "a&lt;br", u"a<br"},
        Case{"KnownEntities", u"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&nbsp;", "&amp;&lt;&gt;\"'AB\u00A0",
             u"&<>\"'AB\u00A0"},
        Case{"EntityMakesNoTag", u"&lt;b&gt;x", "&lt;b&gt;x", u"<b>x"},
        Case{"UnknownEntitiesAreText", u"&copy; &#0; &#xD800; &#1; &AMP; &amp",
             "&amp;copy; &amp;#0; &amp;#xD800; &amp;#1; &amp;AMP; &amp;amp",
             u"&copy; &#0; &#xD800; &#1; &AMP; &amp"},
        Case{"CarriageReturns", u"a\r\nb\rc\nd", "a\nb\nc\nd", u"a\nb\nc\nd"},
        Case{"ControlCharactersReplaced",
             std::u16string(u"a\x01"
                            u"b") +
                 u'\0' + u"c\x7f",
             "a\uFFFD"
             "b\uFFFD"
             "c\uFFFD",
             u"a\uFFFDb\uFFFDc\uFFFD"},
        Case{"LessThanBeforeTag", u"<<b>>", "&lt;<b>&gt;</b>", u"<>"}, Case{"Empty", u"", "", u""}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The style flags stand in the order bold, italic, underline. The blanks around x belong to the
// unstyled middle run, so no run trims its text.
TEST(TaggedText, RunsCarryTheirStyles) {
  const auto runs = ParseTaggedText(u"<b>15:</b>  x <i>y</i>");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (TextRun{u"15:", TextStyle{true, false, false}}));
  EXPECT_EQ(runs[1], (TextRun{u"  x ", TextStyle{}}));
  EXPECT_EQ(runs[2], (TextRun{u"y", TextStyle{false, true, false}}));
}

// The samples are a bare less-than sign, a bare ampersand, a tag pango does not know, an
// upper-case tag and an unclosed one.
TEST(TaggedText, PangoRefusesWhatTheTextWouldBeUnread) {
  // The reason raw text never reaches pango: each of these fails to parse as it stands.
  for (const char* raw : {"a < 0", "a & b", "uno<br>dos", "<B>x</B>", "<b>sin cierre"})
    EXPECT_FALSE(PangoAcceptsMarkup(raw)) << raw;
}

}  // namespace
}  // namespace report
