#include "entry/ParamParser.h"

#include "platform/rtl/strings.h"

namespace entry {
namespace {

// What Trim removes: blanks and control characters.
bool IsTrimmed(rtl::Char c) { return c <= u' '; }

bool BeginsWithAnd(const rtl::String& token) {
  return token.size() >= 3 && rtl::UpperCase(rtl::StringView(token).substr(0, 3)) == u"AND";
}

}  // namespace

TParsedParams ParseParams(rtl::StringView text) {
  std::vector<rtl::String> tokens;
  // The text works as a window [pos, end): trimming its end once is enough, since taking tokens
  // only ever cuts its front.
  size_t end = text.size();
  while (end > 0 && IsTrimmed(text[end - 1])) --end;
  size_t pos = 0;
  // Only the untouched text can start with a blank (which gives an empty token); after every
  // token the rest is trimmed.
  while (pos < end) {
    size_t i = pos;
    while (i < end && text[i] != u' ' && text[i] != u'"') ++i;
    if (i == end || text[i] == u' ') {
      // A word up to the blank, or the last word of the text.
      tokens.push_back(rtl::Trim(text.substr(pos, i - pos)));
      pos = i;
    } else if (i > pos) {
      // A quote inside a word ends the word; the quoted text is the next token.
      tokens.push_back(rtl::Trim(text.substr(pos, i - pos)));
      pos = i;
      continue;
    } else {
      const size_t open = i + 1;
      const size_t close = text.substr(0, end).find(u'"', open);
      if (close == rtl::StringView::npos) {
        // Unclosed: an empty token, and the rest without the quote is split at blanks.
        tokens.emplace_back();
        pos = open;
      } else {
        tokens.push_back(rtl::Trim(text.substr(open, close - open)));
        pos = close + 1;
      }
    }
    while (pos < end && IsTrimmed(text[pos])) ++pos;
  }

  TParsedParams parsed;
  parsed.Tokens.reserve(tokens.size());
  for (rtl::String& token : tokens) {
    if (BeginsWithAnd(token)) {
      if (parsed.AndClause.empty()) parsed.AndClause = token;
      // Later AND tokens leave the list as well, whether or not one was kept.
      continue;
    }
    parsed.Tokens.push_back(std::move(token));
  }
  return parsed;
}

}  // namespace entry
