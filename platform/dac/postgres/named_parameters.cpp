/*
 * Rewrites SQL text in a single left-to-right pass, copying it byte for byte except where a :NAME
 * turns into $n. The main loop looks at one character and the next, then hands over to a routine
 * that consumes the whole comment, literal or name, so nothing inside those is taken for a
 * parameter. Flags noted along the way let the caller refuse empty text, several statements or
 * ready-made $n.
 */
#include "platform/dac/postgres/named_parameters.h"

#include "platform/dac/name_compare.h"

namespace dac {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsLetter(char c) {
  // Bytes from 0x80 up count as letters, which keeps UTF-8 names whole; the cast is needed where
  // char is signed.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c) || c == '$'; }

class Scanner {
 public:
  explicit Scanner(std::string_view sql) : sql_(sql) {}

  RewrittenSql run() {
    while (pos_ < sql_.size()) {
      const char c = sql_[pos_];
      const char next = pos_ + 1 < sql_.size() ? sql_[pos_ + 1] : '\0';
      if (IsSpace(c)) {
        copy(1);
      } else if (c == '-' && next == '-') {
        line_comment();
      } else if (c == '/' && next == '*') {
        block_comment();
      } else if (c == ';') {
        after_semicolon_ = true;
        copy(1);
      } else {
        // Reached for everything but blanks, comments and semicolons: "SELECT 1; -- end" stays one
        // statement, "SELECT 1; x" does not.
        token_seen();
        if (c == '\'') {
          quoted('\'', escape_string_prefix());
        } else if (c == '"') {
          quoted('"', false);
        } else if (c == '$') {
          dollar();
        } else if (c == ':') {
          colon(next);
        } else {
          copy(1);
        }
      }
    }
    return std::move(result_);
  }

 private:
  void copy(std::size_t n) {
    result_.text.append(sql_.substr(pos_, n));
    pos_ += n;
  }

  void token_seen() {
    if (after_semicolon_) result_.several_statements = true;
    result_.empty = false;
  }

  void line_comment() {
    const auto end = sql_.find('\n', pos_);
    copy(end == std::string_view::npos ? sql_.size() - pos_ : end - pos_);
  }

  void block_comment() {
    std::size_t i = pos_ + 2;
    int depth = 1;
    while (i < sql_.size() && depth > 0) {
      if (sql_[i] == '/' && i + 1 < sql_.size() && sql_[i + 1] == '*') {
        ++depth;
        i += 2;
      } else if (sql_[i] == '*' && i + 1 < sql_.size() && sql_[i + 1] == '/') {
        --depth;
        i += 2;
      } else {
        ++i;
      }
    }
    copy(i - pos_);
  }

  // E'...' takes backslash escapes; the E must start its own token.
  bool escape_string_prefix() const {
    // The E has already been copied as ordinary text, so look back for it: E'x' has the prefix,
    // while in nameE'x' the E ends a longer name.
    if (pos_ == 0) return false;
    const char prev = sql_[pos_ - 1];
    if (prev != 'E' && prev != 'e') return false;
    return pos_ == 1 || !IsIdentChar(sql_[pos_ - 2]);
  }

  // A quoted run where a doubled quote stands for itself; an unterminated one runs to the end.
  void quoted(char quote, bool backslash_escapes) {
    std::size_t i = pos_ + 1;
    while (i < sql_.size()) {
      if (backslash_escapes && sql_[i] == '\\') {
        i += 2;
      } else if (sql_[i] == quote) {
        if (i + 1 < sql_.size() && sql_[i + 1] == quote) {
          i += 2;
        } else {
          ++i;
          break;
        }
      } else {
        ++i;
      }
    }
    // Skipping two characters at a final backslash can overshoot the end, hence the min.
    copy(std::min(i, sql_.size()) - pos_);
  }

  void dollar() {
    if (pos_ > 0 && IsIdentChar(sql_[pos_ - 1])) return copy(1);  // inside a name such as a$b
    std::size_t i = pos_ + 1;
    if (i < sql_.size() && IsDigit(sql_[i])) {
      result_.positional_parameters = true;
      return copy(1);
    }
    while (i < sql_.size() && (IsLetter(sql_[i]) || (i > pos_ + 1 && IsDigit(sql_[i])))) ++i;
    if (i >= sql_.size() || sql_[i] != '$') return copy(1);
    // The tag includes both dollar signs, $$ being the shortest. The body is copied untouched up
    // to the same tag, or to the end of the text if it never closes.
    const std::string_view tag = sql_.substr(pos_, i + 1 - pos_);
    const auto close = sql_.find(tag, i + 1);
    copy(close == std::string_view::npos ? sql_.size() - pos_ : close + tag.size() - pos_);
  }

  void colon(char next) {
    if (next == ':') return copy(2);  // a cast such as ::int
    // Parameter names are ASCII and cannot begin with a digit, so the colon in a slice such as
    // [1:2] stays.
    if (!IsLetter(next) || static_cast<unsigned char>(next) >= 0x80) return copy(1);
    std::size_t end = pos_ + 1;
    while (end < sql_.size() && (IsLetter(sql_[end]) || IsDigit(sql_[end])) &&
           static_cast<unsigned char>(sql_[end]) < 0x80)
      ++end;
    const std::string_view name = sql_.substr(pos_ + 1, end - pos_ - 1);
    // In turn :id, :Name and :ID become $1, $2 and $1, with names holding id and Name.
    std::size_t number = 0;
    while (number < result_.names.size() && !SameName(result_.names[number], name)) ++number;
    if (number == result_.names.size()) result_.names.emplace_back(name);
    result_.text += '$';
    result_.text += std::to_string(number + 1);
    pos_ = end;
  }

  std::string_view sql_;
  std::size_t pos_ = 0;
  bool after_semicolon_ = false;
  RewrittenSql result_;
};

}  // namespace

RewrittenSql RewriteNamedParameters(std::string_view sql) { return Scanner(sql).run(); }

}  // namespace dac
