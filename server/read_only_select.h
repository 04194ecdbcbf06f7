#pragma once
// Checks a SELECT that comes from outside (a provider's command text, the employee statement of
// a run) before it reaches the database, and limits its rows to the caller's companies: every
// company table it reads is replaced by the same table filtered on COD_EMPR, so no criterion of
// the text can reach another company's rows. The database's own read-only guard (SQLite's
// authorizer, PostgreSQL's read-only transaction) still applies on top of this.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/types.h"

namespace server {

struct ReadableTable {
  std::string_view name;  // upper case
  bool company_scoped;    // has COD_EMPR: rows limited to the caller's companies
};

struct VettedSelect {
  std::string sql;                          // the text to prepare
  std::vector<std::string> params;          // the text's own :NAMEs, upper case, in first-use order
  std::vector<std::string> company_params;  // added names, bound to the companies in order
  std::vector<std::string> tables;          // tables read, upper case, without repetitions
};

// Accepts one SELECT (an optional final ";") that reads only `tables` by their plain names,
// calls only ordinary scalar and aggregate functions, and writes, locks or attaches nothing.
// Raises rtl::EDatabaseError "Sentencia rechazada: ..." saying why otherwise. Requires at least
// one company when the text reads a company table.
VettedSelect VetSelect(std::string_view sql, std::span<const ReadableTable> tables,
                       std::span<const rtl::SmallInt> companies);

}  // namespace server
