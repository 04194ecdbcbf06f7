#pragma once
// The schema's SQL files as the build embedded them (generated/embedded_sql.cpp).
#include <string_view>
#include <vector>

namespace schema::detail {

struct EmbeddedSql {
  std::string_view dialect;  // folder: "sqlite" or "postgresql"
  std::string_view group;    // file name without ".sql"
  std::string_view text;
};

const std::vector<EmbeddedSql>& EmbeddedFiles();

struct EmbeddedUpgrade {
  std::string_view dialect;
  int version;  // the version the step brings a database to
  std::string_view text;
};

// In no particular order.
const std::vector<EmbeddedUpgrade>& EmbeddedUpgrades();

}  // namespace schema::detail
