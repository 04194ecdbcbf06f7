#pragma once
// A throwaway PostgreSQL server for the tests of one process: created on first use from a
// cached initdb template, listening on a free loopback port, stopped and deleted when the
// process ends (a watchdog process does it even if the tests crash). When run as root the
// server runs as the system user "insignias-test", since PostgreSQL refuses root.
#include <memory>
#include <string>

#include "platform/dac/connection.h"
#include "platform/dac/connection_params.h"

namespace test_support {

class PgCluster {
 public:
  // The process's cluster, started on the first call. Raises std::runtime_error when no
  // PostgreSQL server binaries are installed or the server does not start.
  static PgCluster& instance();

  int port() const { return port_; }
  // key=value connection string to a database of this cluster, as its superuser.
  std::string connection_string(const std::string& database) const;
  // The same as a postgresql:// URI, as insignias-server's --database takes it.
  std::string uri(const std::string& database) const;
  // The same as settings for dac::Open("PG", ...).
  dac::ConnectionParams params(const std::string& database) const;
  // Stops the server (fast shutdown: open connections are cut) and starts it again on the
  // same port with the same data. Raises std::runtime_error when it does not come back.
  void restart();

  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

 private:
  PgCluster();
  void stop() noexcept;
  void start_server(int port);
  void stop_server() noexcept;
  void start_watchdog();
  void stop_watchdog() noexcept;

  std::string root_;  // temp folder holding the data folder, the socket and the log
  int port_ = 0;
  int server_pid_ = -1;
  int watchdog_pid_ = -1;
  int watchdog_pipe_ = -1;  // closing it tells the watchdog to stop the server
};

// A fresh, empty database ("t_<random>") on the process's cluster, dropped on destruction:
// UTF-8, byte order, character type `ctype` (C.UTF-8 unless a test needs another).
class PgDatabase {
 public:
  explicit PgDatabase(const std::string& ctype = "C.UTF-8");
  ~PgDatabase();
  PgDatabase(const PgDatabase&) = delete;
  PgDatabase& operator=(const PgDatabase&) = delete;

  const std::string& name() const { return name_; }
  std::string connection_string() const;
  std::string uri() const;
  dac::ConnectionParams params() const;
  std::unique_ptr<dac::Connection> open() const;

 private:
  std::string name_;
};

}  // namespace test_support
