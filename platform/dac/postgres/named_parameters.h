#pragma once
// PostgreSQL takes $1, $2 ... where the system's SQL writes :NAME. The rewrite skips string
// literals ('..', E'..', $tag$..$tag$), quoted identifiers, comments (nested /* */ too) and
// "::type" casts, and gives each distinct name (case-insensitive) one number.
#include <string>
#include <string_view>
#include <vector>

#include "platform/api.h"

namespace dac {

struct RewrittenSql {
  std::string text;                    // the SQL with $n in place of each :NAME
  std::vector<std::string> names;      // distinct names, first spelling; names[i] is $(i+1)
  bool empty = true;                   // nothing but blanks, comments and semicolons
  bool several_statements = false;     // something other than blanks or comments follows a ';'
  bool positional_parameters = false;  // the text already holds a $n of its own
};

PLATFORM_API RewrittenSql RewriteNamedParameters(std::string_view sql);

}  // namespace dac
