/*
 * Cuts a script into statements in a single pass from left to right. Each round of the main loop
 * consumes one unit (a comment, a quoted text, a word or a single character) and adds it to the
 * current statement, with a comment reduced to a blank. Words also drive a block counter, and a
 * semicolon closes the statement only while that counter is zero.
 */
#include "schema/statement_splitter.h"

#include <cctype>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace schema {
namespace {

// The cast matters: std::isalnum is undefined for a negative char, which UTF-8 bytes can be.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Only the word is folded to upper case, so the keyword must be passed in upper case.
bool SameWord(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(word[i])) != keyword[i]) return false;
  return true;
}

[[noreturn]] void Malformed(std::string_view what) {
  throw rtl::EDatabaseError(rtl::FromUtf8("Malformed SQL script: " + std::string(what)));
}

std::string Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// The "$tag$" that opens a dollar-quoted text at `pos`, or empty when there is none there.
std::string_view DollarTag(std::string_view script, std::size_t pos) {
  if (pos > 0 && IsWordChar(script[pos - 1])) return {};  // part of an identifier
  std::size_t end = pos + 1;
  if (end < script.size() && std::isdigit(static_cast<unsigned char>(script[end])) != 0) return {};  // $1
  while (end < script.size() && IsWordChar(script[end])) ++end;
  // For "$fn$" at 0 the scan stops at 3 and the tag is the four characters "$fn$"; "$$" is a tag
  // with no name.
  if (end >= script.size() || script[end] != '$') return {};
  return script.substr(pos, end - pos + 1);
}

}  // namespace

std::vector<std::string> SplitStatements(std::string_view script) {
  std::vector<std::string> statements;
  std::string current;
  int depth = 0;  // open BEGIN / CASE blocks
  const auto finish = [&] {
    if (auto statement = Trimmed(current); !statement.empty()) statements.push_back(std::move(statement));
    current.clear();
  };
  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      const auto eol = script.find('\n', i);
      // The line feed itself is left for the next round, which copies it.
      i = eol == std::string_view::npos ? script.size() : eol;
      current += ' ';
    } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
      const auto close = script.find("*/", i + 2);
      if (close == std::string_view::npos) Malformed("unclosed comment");
      i = close + 2;
      current += ' ';
    } else if (c == '\'' || c == '"') {
      // A doubled quote stands for itself and keeps the text open.
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= script.size()) Malformed("unclosed quote");
        if (script[j] != c) continue;
        // In 'it''s' the quote at 3 is followed by another at 4, so the scan goes on at 5 and ends
        // at the quote at 6.
        if (j + 1 < script.size() && script[j + 1] == c) {
          ++j;
          continue;
        }
        break;
      }
      current.append(script.substr(i, j + 1 - i));
      i = j + 1;
    } else if (c == '$' && !DollarTag(script, i).empty()) {
      const auto tag = DollarTag(script, i);
      // Only the identical tag closes the text, so a "$$" within $fn$...$fn$ is plain content.
      const auto close = script.find(tag, i + tag.size());
      if (close == std::string_view::npos) Malformed("unclosed dollar quote");
      current.append(script.substr(i, close + tag.size() - i));
      i = close + tag.size();
    } else if (IsWordChar(c)) {
      std::size_t j = i;
      while (j < script.size() && IsWordChar(script[j])) ++j;
      // The whole word is taken at once, so the END inside a name such as WEEKEND never counts.
      const auto word = script.substr(i, j - i);
      if (SameWord(word, "BEGIN") || SameWord(word, "CASE")) ++depth;
      if (SameWord(word, "END") && depth > 0) --depth;
      current.append(word);
      i = j;
    } else if (c == ';' && depth == 0) {
      finish();
      ++i;
    } else {
      // A semicolon inside an open block also lands here and stays in the statement.
      current += c;
      ++i;
    }
  }
  if (depth != 0) Malformed("unclosed BEGIN or CASE block");
  // Takes the last statement when the script does not end with a semicolon.
  finish();
  return statements;
}

}  // namespace schema
