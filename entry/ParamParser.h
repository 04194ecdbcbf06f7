#pragma once
// The parser of the host's extra-parameters string: splits it into tokens (blanks separate,
// double quotes group) and sets apart the clause that begins with "AND".
#include <vector>

#include "platform/rtl/types.h"

namespace entry {

struct TParsedParams {
  // The tokens in the order they stand, quotes removed, each trimmed; the AND tokens taken out.
  std::vector<rtl::String> Tokens;
  // The first token, in order, whose upper-case form begins with "AND"; empty when none.
  rtl::String AndClause;
};

// Splits `text` in one pass: linear in its length, never reads past its end, always returns.
// A leading blank gives one empty token; a quote without its closing quote gives an empty
// token and the rest is split at blanks; a quote inside a word ends that word, and the quoted
// text that follows is a token of its own.
TParsedParams ParseParams(rtl::StringView text);

}  // namespace entry
