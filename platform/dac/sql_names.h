#pragma once
// Names read out of SQL text without parsing it fully: string literals, quoted identifiers and
// comments are skipped, so a name inside them never counts.
#include <optional>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace dac {

// The table of "SELECT ... FROM T [WHERE ...] [ORDER BY ...]" (T may be schema.table); nullopt
// for anything else: joins, several tables, an alias, a sub-query, or a name that is not a
// plain identifier.
PLATFORM_API std::optional<std::string> TableOfSimpleSelect(std::string_view sql);

// How the SQL spells a name (the first plain identifier equal to it, ignoring case), or the
// name itself when the SQL does not write it. Gives PostgreSQL's folded names the spelling the
// statement's author used.
PLATFORM_API std::string SpellingInSql(std::string_view sql, std::string_view name);

}  // namespace dac
