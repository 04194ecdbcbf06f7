/*
 * Cuts an SQL text into tokens in one pass from left to right, choosing the kind by the first
 * character. Whatever fits no branch is refused, and a refusal throws, so the caller gets either
 * the tokens of the whole text or none. Words and parameter names are put in upper case so that
 * later checks can compare them directly, while the offsets keep pointing into the original text.
 */
#include "server/sql_lexer.h"

#include <string>

#include "server/statement_refusal.h"

namespace server {
namespace {

// These tests use plain ASCII ranges, not the locale: a byte from 0x80 up is no letter and is
// refused outside a literal.
bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Positions are shown from 1 and count bytes, so an accented letter in an earlier literal counts
// as two.
[[noreturn]] void RefuseAt(std::size_t offset, std::string_view what) {
  RefuseStatement(std::string(what) + " (posición " + std::to_string(offset + 1) + ")");
}

}  // namespace

std::vector<SqlToken> TokenizeSql(std::string_view sql) {
  std::vector<SqlToken> tokens;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  // Gives '\0' past the end, so the lookaheads below need no bounds test of their own.
  auto at = [&](std::size_t k) { return k < n ? sql[k] : '\0'; };
  while (i < n) {
    const char c = sql[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    SqlToken token;
    token.begin = i;
    // Must come before the symbols, where '-' and '/' are legal: "a--b" would otherwise pass as
    // two minus signs, while a database skips the rest of the line.
    if (c == '-' && at(i + 1) == '-') RefuseAt(i, "no se admiten comentarios");
    if (c == '/' && at(i + 1) == '*') RefuseAt(i, "no se admiten comentarios");
    if (IsWordStart(c)) {
      std::size_t j = i;
      while (j < n && IsWordChar(sql[j])) ++j;
      // E'..', X'..', N'..', B'..' and U&'..' read differently in each database.
      if (at(j) == '\'' || at(j) == '&' || at(j) == '"') RefuseAt(i, "literal con prefijo no admitido");
      token.kind = SqlToken::Kind::Word;
      token.text = Upper(sql.substr(i, j - i));
      i = j;
    } else if (IsDigit(c) || (c == '.' && IsDigit(at(i + 1)))) {
      std::size_t j = i;
      while (IsDigit(at(j))) ++j;
      if (at(j) == '.') {
        ++j;
        while (IsDigit(at(j))) ++j;
      }
      // The exponent is taken only if a digit follows: "1e+5" is one number, while in "1e" the
      // scan stays at the 'e' and the next check refuses it.
      if (at(j) == 'e' || at(j) == 'E') {
        std::size_t k = j + 1;
        if (at(k) == '+' || at(k) == '-') ++k;
        if (IsDigit(at(k))) {
          while (IsDigit(at(k))) ++k;
          j = k;
        }
      }
      // Without this, "12abc" would split into the number 12 and a word abc.
      if (IsWordChar(at(j))) RefuseAt(i, "número mal formado");
      token.kind = SqlToken::Kind::Number;
      token.text = std::string(sql.substr(i, j - i));
      i = j;
    } else if (c == '\'') {
      std::size_t j = i + 1;
      for (;;) {
        if (j >= n) RefuseAt(i, "texto sin cerrar");
        if (sql[j] == '\'') {
          // A doubled quote is part of the text: 'it''s' is one token, kept with its outer quotes
          // and the doubling. A backslash has no special meaning.
          if (at(j + 1) == '\'') {
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      token.kind = SqlToken::Kind::String;
      token.text = std::string(sql.substr(i, j - i));
      i = j;
    } else if (c == ':') {
      if (at(i + 1) == ':') RefuseAt(i, "no se admiten conversiones '::'");
      if (!IsWordStart(at(i + 1))) RefuseAt(i, "parámetro sin nombre");
      std::size_t j = i + 1;
      while (j < n && IsWordChar(sql[j])) ++j;
      token.kind = SqlToken::Kind::Parameter;
      // The name leaves out the colon, but begin and end include it, so replacing that range
      // replaces the whole ":NAME".
      token.text = Upper(sql.substr(i + 1, j - i - 1));
      i = j;
    } else {
      // Pairs are tried first, or "<=" would come out as '<' and '='. At the end of the text `two`
      // holds one character and matches none.
      static constexpr std::string_view kTwoCharSymbols[] = {"<=", ">=", "<>", "!=", "||"};
      std::string_view two = sql.substr(i, 2);
      bool matched = false;
      for (auto s : kTwoCharSymbols)
        if (two == s) {
          token.text = std::string(s);
          matched = true;
        }
      if (!matched) {
        static constexpr std::string_view kOneCharSymbols = "(),.*+-/%=<>;";
        // A list of what is allowed: double quotes, '$', '[' and backquotes all end here.
        if (kOneCharSymbols.find(c) == std::string_view::npos) {
          if (static_cast<unsigned char>(c) >= 0x80) RefuseAt(i, "carácter no admitido fuera de un texto");
          RefuseAt(i, std::string("carácter no admitido '") + c + "'");
        }
        token.text = std::string(1, c);
      }
      token.kind = SqlToken::Kind::Symbol;
      // Advances by one or two bytes, according to the symbol matched.
      i += token.text.size();
    }
    token.end = i;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

}  // namespace server
