#include "platform/rtl/strings.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace rtl {
namespace {

constexpr bool IsBlank(Char c) { return c <= u' '; }

constexpr Char AsciiUpper(Char c) { return c >= u'a' && c <= u'z' ? static_cast<Char>(c - 32) : c; }
constexpr Char AsciiLower(Char c) { return c >= u'A' && c <= u'Z' ? static_cast<Char>(c + 32) : c; }

template <typename MapUnit>
String MapAscii(StringView s, MapUnit map) {
  String out(s);
  for (Char& c : out) c = map(c);
  return out;
}

// U16_NEXT advances i itself, so the loop header has no increment. A mapped code point above
// U+FFFF is written back as a lead and a trail surrogate.
template <typename MapCodePoint>
String MapCase(StringView s, MapCodePoint map) {
  String out;
  out.reserve(s.size());
  const auto length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(s.data(), i, length, c);
    const UChar32 mapped = map(c);
    if (U_IS_BMP(mapped)) {
      out.push_back(static_cast<Char>(mapped));
    } else {
      out.push_back(static_cast<Char>(U16_LEAD(mapped)));
      out.push_back(static_cast<Char>(U16_TRAIL(mapped)));
    }
  }
  return out;
}

UChar32 Fold(UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); }

// Reads one code point of `s` at `i` and moves past it.
UChar32 NextCodePoint(StringView s, size_t& i) {
  UChar32 c;
  auto index = static_cast<int32_t>(i);
  U16_NEXT(s.data(), index, static_cast<int32_t>(s.size()), c);
  i = static_cast<size_t>(index);
  return c;
}

// Length in `s` of a case-insensitive match of `pattern` starting at `at`, or npos.
size_t FoldedMatchLength(StringView s, size_t at, StringView pattern) {
  // The two texts advance separately, and the result counts units of s, since that is how far the
  // caller must skip. Running out of s before pattern ends is a mismatch.
  size_t i = at;
  size_t j = 0;
  while (j < pattern.size()) {
    if (i >= s.size()) return StringView::npos;
    if (Fold(NextCodePoint(s, i)) != Fold(NextCodePoint(pattern, j))) return StringView::npos;
  }
  return i - at;
}

}  // namespace

String Trim(StringView s) { return TrimRight(TrimLeft(s)); }

String TrimLeft(StringView s) {
  const auto first = std::find_if_not(s.begin(), s.end(), IsBlank);
  return String(first, s.end());
}

String TrimRight(StringView s) {
  size_t end = s.size();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  return String(s.substr(0, end));
}

String UpperCase(StringView s) { return MapAscii(s, AsciiUpper); }
String LowerCase(StringView s) { return MapAscii(s, AsciiLower); }
String AnsiUpperCase(StringView s) { return MapCase(s, u_toupper); }
String AnsiLowerCase(StringView s) { return MapCase(s, u_tolower); }

int CompareText(StringView a, StringView b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const Char ca = AsciiUpper(a[i]);
    const Char cb = AsciiUpper(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(StringView a, StringView b) { return a.size() == b.size() && CompareText(a, b) == 0; }

int AnsiCompareText(StringView a, StringView b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const UChar32 ca = Fold(NextCodePoint(a, i));
    const UChar32 cb = Fold(NextCodePoint(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool AnsiSameText(StringView a, StringView b) { return AnsiCompareText(a, b) == 0; }

String StringReplace(StringView s, StringView from, StringView to, ReplaceFlags flags) {
  // An empty from would match at every position without advancing i, and with All the loop would
  // not end.
  if (from.empty()) return String(s);
  const bool all = (flags & static_cast<int>(ReplaceFlag::All)) != 0;
  const bool ignoreCase = (flags & static_cast<int>(ReplaceFlag::IgnoreCase)) != 0;
  String out;
  out.reserve(s.size());
  size_t i = 0;
  bool replaced = false;
  while (i < s.size()) {
    if (!replaced || all) {
      const size_t length = ignoreCase ? FoldedMatchLength(s, i, from)
                                       : (s.substr(i, from.size()) == from ? from.size() : StringView::npos);
      if (length != StringView::npos) {
        out.append(to);
        i += length;
        replaced = true;
        continue;
      }
    } else {
      out.append(s.substr(i));
      break;
    }
    // Step over whole code points so a match never starts inside a surrogate pair.
    const size_t start = i;
    NextCodePoint(s, i);
    out.append(s.substr(start, i - start));
  }
  return out;
}

int Pos(StringView sub, StringView s) { return PosEx(sub, s, 1); }

int PosEx(StringView sub, StringView s, int offset) {
  // The test for offset < 1 comes before the cast, so a negative number never turns into a huge
  // size_t. Searching "abcabc" for "abc" from offset 2 starts at index 1, finds index 3 and
  // returns 4.
  if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > s.size()) return 0;
  const size_t at = s.find(sub, static_cast<size_t>(offset - 1));
  return at == StringView::npos ? 0 : static_cast<int>(at + 1);
}

String Copy(StringView s, int index1, int count) {
  if (count <= 0) return String();
  // Only the start is clamped; count is not reduced to match, so Copy of "hello" from 0 for 3
  // gives "hel". substr cuts a count that runs past the end.
  const size_t start = index1 < 1 ? 0 : static_cast<size_t>(index1 - 1);
  if (start >= s.size()) return String();
  return String(s.substr(start, static_cast<size_t>(count)));
}

String StringOfChar(Char c, int count) {
  return count > 0 ? String(static_cast<size_t>(count), c) : String();
}

String QuotedStr(StringView s) {
  String out;
  out.reserve(s.size() + 2);
  out.push_back(u'\'');
  for (const Char c : s) {
    if (c == u'\'') out.push_back(u'\'');
    out.push_back(c);
  }
  out.push_back(u'\'');
  return out;
}

}  // namespace rtl
