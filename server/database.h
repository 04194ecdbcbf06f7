#pragma once
// The application server's database: how to reach it (an SQLite file or a postgresql:// URI),
// and the open connections that the calls of every server object of the process share.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dac/connection.h"
#include "platform/dac/connection_params.h"

namespace server {

struct ProviderInfo;

class Database : public std::enable_shared_from_this<Database> {
 public:
  enum class Purpose {
    Serve,       // only a database at the current schema version (RequireServableSchema)
    Initialise,  // SQLite may make a missing file; the caller makes the schema
    Upgrade,     // any existing database; the caller upgrades it
  };

  // `target` is a postgresql:// (or postgres://) URI, or an SQLite file path. Opens one
  // connection at once, so a target that cannot be reached raises rtl::EDatabaseError here.
  // To serve, the schema is checked first through a connection that cannot write (opening an
  // SQLite file for writing already changes its header), and refused with what to do.
  static std::shared_ptr<Database> Open(std::string_view target, Purpose purpose = Purpose::Serve);

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool is_postgresql() const noexcept { return driver_id_ == "PG"; }
  // "sqlite" or "postgresql", as the health answer names it.
  std::string_view kind() const noexcept { return is_postgresql() ? "postgresql" : "sqlite"; }
  // The target without any password, for logs and messages.
  const std::string& display_name() const noexcept { return display_name_; }

  // A connection lent for one call; it goes back to the pool when the lease ends, rolled back
  // if a transaction was left open, and is dropped instead when it broke.
  class Lease {
   public:
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) noexcept = delete;
    ~Lease();
    dac::Connection& operator*() const noexcept { return *connection_; }
    dac::Connection* operator->() const noexcept { return connection_.get(); }

   private:
    friend class Database;
    Lease(std::shared_ptr<Database> owner, std::string pool, std::unique_ptr<dac::Connection> connection);
    std::shared_ptr<Database> owner_;
    std::string pool_;
    std::unique_ptr<dac::Connection> connection_;
  };

  // An ordinary connection, for the server's own statements and the runs.
  Lease Acquire();
  // A connection for statements from outside on behalf of `provider`: on SQLite one restricted
  // for good to reading the provider's tables; on PostgreSQL an ordinary one, which the caller
  // must use inside a read-only transaction.
  Lease AcquireReading(const ProviderInfo& provider);

  // A connection of its own, outside the pools (for a whole run).
  std::unique_ptr<dac::Connection> OpenConnection() const;
  // What OpenConnection opens with: "SQLITE" or "PG", and the settings for dac::Open.
  const std::string& driver_id() const noexcept { return driver_id_; }
  const dac::ConnectionParams& params() const noexcept { return params_; }

 private:
  Database(std::string driver_id, dac::ConnectionParams params, std::string display_name);
  std::unique_ptr<dac::Connection> OpenReading(const ProviderInfo& provider) const;
  void Return(const std::string& pool, std::unique_ptr<dac::Connection> connection) noexcept;
  std::unique_ptr<dac::Connection> TakeIdle(const std::string& pool);

  std::string driver_id_;
  dac::ConnectionParams params_;
  std::string display_name_;
  std::mutex mutex_;
  std::map<std::string, std::vector<std::unique_ptr<dac::Connection>>> idle_;  // by pool name
};

// The database a local server object uses when it is given none: the demo database under the
// user's data folder, or the INSIGNIAS_DATABASE setting when it is set.
std::string DefaultDatabaseTarget();

// True for postgresql:// and postgres:// URIs.
bool IsPostgresTarget(std::string_view target) noexcept;

// A connection text without its password (URI user info or a password=... setting).
std::string WithoutPassword(std::string_view target);

}  // namespace server
