#pragma once
// Text helpers of the platform's runtime library over UTF-16 strings. Positions and lengths
// count UTF-16 code units and are 1-based where the platform's are. As on the platform, the
// plain case routines change and compare only 'a'..'z' and 'A'..'Z', for keywords, names and
// letters of options; the Ansi* forms follow Unicode (ICU), one code point at a time, so
// surrogate pairs map as one character, for what people write (user codes, names, values).
#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

// Remove the characters with codes 32 and below (blanks and control characters).
PLATFORM_API String Trim(StringView s);
PLATFORM_API String TrimLeft(StringView s);
PLATFORM_API String TrimRight(StringView s);

// ASCII letters only: UpperCase(u"é") is u"é".
PLATFORM_API String UpperCase(StringView s);
PLATFORM_API String LowerCase(StringView s);
// Simple (one to one) case mapping of every code point; the length never changes.
PLATFORM_API String AnsiUpperCase(StringView s);
PLATFORM_API String AnsiLowerCase(StringView s);

// Case-insensitive only for ASCII letters: both texts are upper-cased that way, then compared
// code unit by code unit, so CompareText(u"_", u"a") > 0 and SameText(u"josé", u"JOSÉ") is false.
PLATFORM_API bool SameText(StringView a, StringView b);
PLATFORM_API int CompareText(StringView a, StringView b);
// By Unicode case folding: <0, 0 or >0 in code point order of the folded texts.
PLATFORM_API bool AnsiSameText(StringView a, StringView b);
PLATFORM_API int AnsiCompareText(StringView a, StringView b);

enum class ReplaceFlag { All = 1, IgnoreCase = 2 };
using ReplaceFlags = int;
constexpr ReplaceFlags operator|(ReplaceFlag a, ReplaceFlag b) { return int(a) | int(b); }

// Replaces the first occurrence of `from` (every one with All), left to right and without
// rescanning replaced text. An empty `from` leaves `s` as it is.
PLATFORM_API String StringReplace(StringView s, StringView from, StringView to, ReplaceFlags flags);
inline String StringReplace(StringView s, StringView from, StringView to, ReplaceFlag flag) {
  return StringReplace(s, from, to, static_cast<ReplaceFlags>(flag));
}

// 1-based position of the first `sub` in `s`; 0 when absent or when `sub` is empty.
PLATFORM_API int Pos(StringView sub, StringView s);
// As Pos, searching from 1-based `offset`; 0 when `offset` is outside `s`.
PLATFORM_API int PosEx(StringView sub, StringView s, int offset = 1);

// `count` code units from 1-based `index1`; an index below 1 counts as 1, and the range is
// clamped to the text, so it never fails.
PLATFORM_API String Copy(StringView s, int index1, int count);
// `count` copies of `c`; empty for a count of 0 or less.
PLATFORM_API String StringOfChar(Char c, int count);
// `s` between single quotes, inner quotes doubled: it's -> 'it''s'.
PLATFORM_API String QuotedStr(StringView s);

}  // namespace rtl
