#include "server/database.h"

#include <cstdlib>
#include <filesystem>

#include "platform/dac/open.h"
#include "platform/dac/sqlite/sqlite_connection.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/path_mapping.h"
#include "platform/rtl/utf.h"
#include "server/provider_catalogue.h"
#include "server/schema_guard.h"

namespace server {
namespace {

// Idle connections kept per pool; more are closed when they come back.
constexpr std::size_t kMaxIdlePerPool = 16;

// The prefix keeps these pools apart from the ordinary one, whose name is "". Each UTF-16 unit is
// cut to one char, so provider names have to be ASCII to stay distinct.
std::string ReadingPoolName(const ProviderInfo& provider) {
  std::string name = "reading:";
  for (char16_t c : provider.name) name += static_cast<char>(c);
  return name;
}

}  // namespace

bool IsPostgresTarget(std::string_view target) noexcept {
  return target.starts_with("postgresql://") || target.starts_with("postgres://");
}

std::string WithoutPassword(std::string_view target) {
  std::string text(target);
  const auto scheme = text.find("://");
  if (scheme != std::string::npos) {
    const auto start = scheme + 3;
    const auto at = text.find('@', start);
    const auto slash = text.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const auto colon = text.find(':', start);
      if (colon != std::string::npos && colon < at) text.replace(colon, at - colon, ":***");
    }
  }
  // key=value form and URI query: password=... up to the next blank or '&'.
  for (std::size_t p = text.find("password="); p != std::string::npos; p = text.find("password=", p + 1)) {
    // 9 is the length of "password=".
    const auto value = p + 9;
    auto end = text.find_first_of(" &", value);
    if (end == std::string::npos) end = text.size();
    text.replace(value, end - value, "***");
  }
  return text;
}

std::string DefaultDatabaseTarget() {
  // A variable that is set but empty counts as not set.
  if (const char* setting = std::getenv("INSIGNIAS_DATABASE"); setting && *setting) return setting;
  return (rtl::UserDataFolder() / "insignias" / "insignias.db").string();
}

std::shared_ptr<Database> Database::Open(std::string_view target, Purpose purpose) {
  dac::ConnectionParams params;
  std::string driver;
  if (IsPostgresTarget(target)) {
    driver = "PG";
    params["ConnectionString"] = std::string(target);
    params["ApplicationName"] = "insignias-server";
  } else {
    driver = "SQLITE";
    params["Database"] = std::string(target);
    params["OpenMode"] = "ReadOnly";
    if (purpose != Purpose::Initialise &&
        !std::filesystem::exists(std::filesystem::path(std::string(target))))
      throw rtl::EDatabaseError(rtl::FromUtf8("La base de datos " + std::string(target) +
                                              " no existe: créela con insignias-server --init --database " +
                                              std::string(target) +
                                              " (o --init-demo N para una demostración)"));
  }
  if (purpose == Purpose::Serve) RequireServableSchema(*dac::Open(driver, params), WithoutPassword(target));
  if (driver == "SQLITE") params["OpenMode"] = purpose == Purpose::Initialise ? "CreateUTF8" : "ReadWrite";
  std::shared_ptr<Database> database(new Database(driver, std::move(params), WithoutPassword(target)));
  // Proves the target now, and keeps the first connection for the first call.
  database->Return("", database->OpenConnection());
  return database;
}

Database::Database(std::string driver_id, dac::ConnectionParams params, std::string display_name)
    : driver_id_(std::move(driver_id)), params_(std::move(params)), display_name_(std::move(display_name)) {}

Database::~Database() = default;

std::unique_ptr<dac::Connection> Database::OpenConnection() const { return dac::Open(driver_id_, params_); }

std::unique_ptr<dac::Connection> Database::OpenReading(const ProviderInfo& provider) const {
  auto connection = OpenConnection();
  if (!is_postgresql()) {
    // DISTINCT and ORDER BY of a large list sort in memory instead of spilling a temp file
    // through the 2 MB default cache: a 100,000-employee list reads in three quarters the time.
    connection->execute("PRAGMA temp_store = MEMORY");
    connection->execute("PRAGMA cache_size = -16384");
    std::vector<std::string> tables;
    for (const auto& table : provider.tables) tables.emplace_back(table.name);
    static_cast<dac::SqliteConnection&>(*connection).restrict_to_reading(std::move(tables));
  }
  return connection;
}

// Takes the connection returned last, or gives null when the pool is empty. The caller owns the
// result, so no other call can get it meanwhile.
std::unique_ptr<dac::Connection> Database::TakeIdle(const std::string& pool) {
  std::lock_guard lock(mutex_);
  auto& idle = idle_[pool];
  if (idle.empty()) return nullptr;
  auto connection = std::move(idle.back());
  idle.pop_back();
  return connection;
}

Database::Lease Database::Acquire() {
  for (;;) {
    auto connection = TakeIdle("");
    if (!connection) return Lease(shared_from_this(), "", OpenConnection());
    // A dead connection is destroyed at the end of this round and the next idle one is tried,
    // until the pool runs out and a new one is opened.
    if (connection->is_alive()) return Lease(shared_from_this(), "", std::move(connection));
  }
}

Database::Lease Database::AcquireReading(const ProviderInfo& provider) {
  if (is_postgresql()) return Acquire();
  const auto pool = ReadingPoolName(provider);
  if (auto connection = TakeIdle(pool)) return Lease(shared_from_this(), pool, std::move(connection));
  return Lease(shared_from_this(), pool, OpenReading(provider));
}

// Runs from the lease's destructor, so nothing may escape it. The rollback comes first so that the
// next borrower never inherits an open transaction. A connection that is dead or finds the pool
// full is closed when the parameter goes out of scope, after the lock is released.
void Database::Return(const std::string& pool, std::unique_ptr<dac::Connection> connection) noexcept {
  try {
    if (connection->in_transaction()) connection->rollback();
    if (!connection->is_alive()) return;
    std::lock_guard lock(mutex_);
    auto& idle = idle_[pool];
    if (idle.size() < kMaxIdlePerPool) idle.push_back(std::move(connection));
  } catch (...) {
    // A connection that cannot even roll back is not worth keeping.
  }
}

Database::Lease::Lease(std::shared_ptr<Database> owner, std::string pool,
                       std::unique_ptr<dac::Connection> connection)
    : owner_(std::move(owner)), pool_(std::move(pool)), connection_(std::move(connection)) {}

Database::Lease::~Lease() {
  // A moved-from lease holds null pointers, so a connection is returned once, by its last holder.
  if (owner_ && connection_) owner_->Return(pool_, std::move(connection_));
}

}  // namespace server
