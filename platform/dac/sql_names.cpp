/*
 * Splits SQL into words and symbols and answers two questions from that list, with no knowledge of
 * the full grammar. TableOfSimpleSelect matches the tokens against one narrow shape and gives up
 * on anything else, while SpellingInSql takes the first word equal to a name. Tokens are views
 * into the caller's text and live no longer than it does; the results are copied out as strings.
 */
#include "platform/dac/sql_names.h"

#include <vector>

#include "platform/dac/identifier.h"
#include "platform/dac/name_compare.h"

namespace dac {

namespace {

struct Token {
  enum Kind { Word, Symbol } kind;
  std::string_view text;
};

bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// Words and one-character symbols; literals, quoted identifiers and comments become a symbol
// of their own ("'", "\"") so they still separate words.
std::vector<Token> Tokens(std::string_view sql) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      // An unclosed comment swallows the rest of the text.
      const auto end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else if (c == '\'' || c == '"') {
      // A doubled quote stays inside.
      std::size_t j = i + 1;
      while (j < sql.size()) {
        if (sql[j] == c) {
          if (j + 1 < sql.size() && sql[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      tokens.push_back({Token::Symbol, sql.substr(i, 1)});
      // j stands on the closing quote. In an unclosed literal it is already at the end, so i
      // passes the size and the loop stops.
      i = j + 1;
    } else if (IsWordStart(c)) {
      std::size_t j = i;
      while (j < sql.size() && IsWordChar(sql[j])) ++j;
      // ":NAME" is a parameter, not a name of the statement.
      const bool parameter = i > 0 && sql[i - 1] == ':' && (i < 2 || sql[i - 2] != ':');
      // In ":ID" the word becomes a Symbol and can never match a name. In "X::date" the second
      // colon marks a cast, so date stays a Word.
      tokens.push_back({parameter ? Token::Symbol : Token::Word, sql.substr(i, j - i)});
      i = j;
    } else {
      // Digits outside a word and bytes beyond ASCII land here one at a time, so a name with
      // accented letters falls apart and is not taken for a plain one.
      tokens.push_back({Token::Symbol, sql.substr(i, 1)});
      ++i;
    }
  }
  return tokens;
}

bool IsWord(const Token& t, std::string_view word) { return t.kind == Token::Word && SameName(t.text, word); }

}  // namespace

std::optional<std::string> TableOfSimpleSelect(std::string_view sql) {
  const std::vector<Token> tokens = Tokens(sql);
  if (tokens.empty() || !IsWord(tokens[0], "SELECT")) return std::nullopt;
  int depth = 0;
  std::size_t from = 0;
  // Only a FROM outside parentheses counts, so the one in EXTRACT(YEAR FROM D) or in a sub-query
  // among the columns is passed over. Token 0 is SELECT, which leaves 0 free to mean not found.
  for (std::size_t i = 1; i < tokens.size() && from == 0; ++i) {
    if (tokens[i].kind == Token::Symbol && tokens[i].text == "(") ++depth;
    if (tokens[i].kind == Token::Symbol && tokens[i].text == ")") --depth;
    if (depth == 0 && IsWord(tokens[i], "FROM")) from = i;
  }
  // A sub-query or a quoted table name begins with a Symbol and is refused here.
  if (from == 0 || from + 1 >= tokens.size() || tokens[from + 1].kind != Token::Word) return std::nullopt;
  std::string table(tokens[from + 1].text);
  std::size_t next = from + 2;
  if (next + 1 < tokens.size() && tokens[next].text == "." && tokens[next + 1].kind == Token::Word) {
    if (!IsPlainIdentifier(table)) return std::nullopt;
    table += ".";
    table += tokens[next + 1].text;
    next += 2;
  }
  // The schema was checked before the dot was added, so only the part after it is left to check;
  // without a dot this is the whole name.
  if (!IsPlainIdentifier(table.substr(table.find('.') == std::string::npos ? 0 : table.find('.') + 1)))
    return std::nullopt;
  // Whatever else follows the table means a different shape: "FROM T A" stops at the alias, "FROM
  // T, U" at the comma. "FROM S.T WHERE X = 1" passes and gives "S.T".
  const bool ends = next >= tokens.size() || IsWord(tokens[next], "WHERE") || IsWord(tokens[next], "ORDER") ||
                    (tokens[next].text == ";" && next + 1 == tokens.size());
  if (!ends) return std::nullopt;
  return table;
}

std::string SpellingInSql(std::string_view sql, std::string_view name) {
  for (const Token& t : Tokens(sql))
    if (t.kind == Token::Word && SameName(t.text, name)) return std::string(t.text);
  return std::string(name);
}

}  // namespace dac
