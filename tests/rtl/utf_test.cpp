/*
 * Checks the conversions between UTF-16 and UTF-8 on valid and broken text, and that an exception
 * keeps its UTF-16 message while what() gives it in UTF-8.
 */
#include "platform/rtl/utf.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

using namespace rtl;

TEST(Utf, RoundTripsSpanishAndAstralText) {
  const String text = u"Liquidación Insignias \U0001F600";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(u"ñ"), "\xC3\xB1");
}

TEST(Utf, BrokenInputBecomesReplacementCharacter) {
  // Split in two because "\xFFb" would be read as one hex escape.
  EXPECT_EQ(FromUtf8("a\xFF"
                     "b"),
            u"a\uFFFDb");
  EXPECT_EQ(ToUtf8(String(1, u'\xD800')), "\xEF\xBF\xBD");
}

TEST(Exceptions, MessageIsKeptAndReadableAsUtf8) {
  try {
    throw EConvertError(u"'x' no es una fecha válida");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"'x' no es una fecha válida");
    EXPECT_STREQ(e.what(), "'x' no es una fecha válida");
    EXPECT_STREQ(e.ClassName(), "EConvertError");
  }
  EXPECT_THROW(Abort(), EAbort);
}
