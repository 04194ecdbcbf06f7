#include "schema/schema.h"

#include <algorithm>

#include "platform/dac/name_compare.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "schema/embedded_sql.h"
#include "schema/own_transaction.h"
#include "schema/statement_splitter.h"

namespace schema {

// The folder of schema/ that holds a driver's dialect.
std::string_view DialectOf(std::string_view driver_id) {
  if (dac::SameName(driver_id, "SQLITE")) return "sqlite";
  if (dac::SameName(driver_id, "PG")) return "postgresql";
  throw rtl::EDatabaseError(
      rtl::FromUtf8("The schema has no SQL for driver '" + std::string(driver_id) + "'"));
}

std::string_view Text(std::string_view driver_id, std::string_view group) {
  const auto dialect = DialectOf(driver_id);
  for (const auto& file : detail::EmbeddedFiles())
    if (file.dialect == dialect && file.group == group) return file.text;
  throw rtl::EDatabaseError(rtl::FromUtf8("The schema has no group '" + std::string(group) +
                                          "' for driver '" + std::string(driver_id) + "'"));
}

std::vector<std::string> Groups(std::string_view driver_id) {
  const auto dialect = DialectOf(driver_id);
  std::vector<std::string> groups;
  for (const auto& file : detail::EmbeddedFiles())
    if (file.dialect == dialect) groups.emplace_back(file.group);
  std::sort(groups.begin(), groups.end());
  return groups;
}

void RunScript(dac::Connection& connection, std::string_view script) {
  const auto statements = SplitStatements(script);
  OwnTransaction transaction(connection);
  for (const auto& statement : statements) connection.execute(statement);
  transaction.Commit();
}

void Create(dac::Connection& connection, std::string_view group) {
  RunScript(connection, Text(connection.driver_id(), group));
}

}  // namespace schema
