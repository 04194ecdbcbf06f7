#pragma once
// Tokens of an SQL text that comes from outside (a provider's command text, the employee
// statement of a run). Only the plain dialect those statements need is let through, so that the
// checks that follow see the statement exactly as the database will: anything this lexer could
// read differently from SQLite or PostgreSQL is refused instead.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct SqlToken {
  enum class Kind { Word, Number, String, Parameter, Symbol };
  Kind kind = Kind::Symbol;
  std::size_t begin = 0;  // byte offsets in the text
  std::size_t end = 0;
  // Words and parameter names (without ':') in upper case; symbols as written.
  std::string text;

  bool Is(std::string_view word) const { return kind == Kind::Word && text == word; }
  bool IsSymbol(std::string_view symbol) const { return kind == Kind::Symbol && text == symbol; }
};

// The tokens of `sql` (UTF-8). Raises rtl::EDatabaseError, saying what and where, for comments,
// quoted identifiers, prefixed or unterminated string literals, "::" casts, "$" and any other
// character outside plain identifiers, numbers, '...' literals, :NAME parameters and the usual
// operators. Text outside string literals must be ASCII.
std::vector<SqlToken> TokenizeSql(std::string_view sql);

}  // namespace server
