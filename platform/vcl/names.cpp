/*
 * Checks component names and compares them ignoring case. Only ASCII letters, digits and the
 * underscore are accepted, and a digit cannot come first.
 */
#include "platform/vcl/names.h"

#include <algorithm>

namespace vcl::names {

namespace {

bool isIdentifierStart(rtl::Char c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isIdentifierPart(rtl::Char c) { return isIdentifierStart(c) || (c >= u'0' && c <= u'9'); }

// Identifiers are ASCII, so ASCII folding compares them completely.
rtl::Char foldAscii(rtl::Char c) { return (c >= u'a' && c <= u'z') ? static_cast<rtl::Char>(c - 32) : c; }

}  // namespace

bool isValidIdentifier(rtl::StringView name) {
  // The empty test must come first, as front() needs a character. "Edit1" passes, "1Edit" does
  // not.
  return !name.empty() && isIdentifierStart(name.front()) &&
         std::all_of(name.begin() + 1, name.end(), isIdentifierPart);
}

// Equal sizes are checked first, so std::equal cannot run past b. "Edit1" and "EDIT1" are the
// same.
bool same(rtl::StringView a, rtl::StringView b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](rtl::Char x, rtl::Char y) {
           return foldAscii(x) == foldAscii(y);
         });
}

}  // namespace vcl::names
