// Text utilities of TDtmGnLibre: fixed-length texts and splitting a sentence into words.
#include <algorithm>

#include "library/UGnLibre.h"

using rtl::Char;
using rtl::String;

namespace {

// What Trim would leave: a character above the blanks and control characters.
bool HasVisibleChar(const String& piece) {
  // Blanks, tabs and other codes up to 32 don't count, so an empty piece gives false.
  return std::any_of(piece.begin(), piece.end(), [](Char c) { return c > 32; });
}

}  // namespace

// Option letters are compared exactly, so a lowercase one gives an empty text. A text already of
// the wanted length returns before either option is looked at.
String TDtmGnLibre::CorregirLongitud(rtl::SmallInt pSmLongitud, const String& pStCadena, Char pChTruncamiento,
                                     Char pChRelleno, Char pChJustificacion) const {
  const long long length = static_cast<long long>(pStCadena.size());
  const long long wanted = pSmLongitud;
  if (length == wanted) return pStCadena;
  if (length > wanted) {
    if (wanted < 0) return String();
    const auto keep = static_cast<size_t>(wanted);
    switch (pChTruncamiento) {
      case u'D':
        return pStCadena.substr(0, keep);
      case u'I':
        return pStCadena.substr(pStCadena.size() - keep);
      default:
        return String();
    }
  }
  // A negative length never reaches this point, so the fill count is at least 1.
  const String fill(static_cast<size_t>(wanted - length), pChRelleno);
  switch (pChJustificacion) {
    case u'D':
      return fill + pStCadena;
    case u'I':
      return pStCadena + fill;
    default:
      return String();
  }
}

// Only the blank separates; a tab stays inside its word.
TArrayPalabras TDtmGnLibre::SepararPalabras(const String& pStFrase) const {
  TArrayPalabras words;
  String piece;
  const auto close = [&] {
    if (HasVisibleChar(piece)) words.push_back(piece);
    piece.clear();
  };
  for (Char c : pStFrase) {
    if (c == u' ') {
      close();
    } else {
      piece += c;
    }
  }
  // The last word has no blank after it to close it.
  close();
  return words;
}
