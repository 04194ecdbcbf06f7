#pragma once
// The open sqlite3 handle shared by a connection and its statements; it closes when the last
// of them goes. Internal to the SQLite driver.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dac/connection.h"

namespace dac {

struct SqliteSession {
  struct Closer {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
  };

  std::unique_ptr<sqlite3, Closer> db;
  DatabaseError last_error;
  int busy_timeout_ms = 5000;
  // Reading-only restriction (see SqliteConnection::restrict_to_reading).
  bool reading_only = false;
  std::vector<std::string> readable_tables;
  // Set while the driver runs its own fixed statements, which the restriction lets through.
  bool internal = false;
  // A read-only transaction is emulated with PRAGMA query_only, switched off when it ends.
  bool query_only = false;
  // Asked by the progress handler while a statement runs (set_deadline, interrupt).
  std::atomic<bool> interrupted{false};
  std::atomic<std::chrono::steady_clock::rep> deadline{
      std::chrono::steady_clock::time_point::max().time_since_epoch().count()};

  // Records and raises the handle's current error (code `rc`), with `context` first if given.
  [[noreturn]] void fail(int rc, std::string_view context = {});
  // Records and raises an error found by the driver itself.
  [[noreturn]] void fail_usage(std::string message) { raise({}, std::move(message)); }
  // Records and raises the error with SQLite result code `code` and this message.
  [[noreturn]] void fail_with(int code, std::string message);
  [[noreturn]] void raise(std::string code, std::string message);
  // Runs one of the driver's own fixed statements.
  void exec_internal(const char* sql);
  // Turns query_only off again once the read-only transaction is over.
  void end_query_only();
};

void RegisterChrFunction(sqlite3* db);
// UPPER and LOWER over every letter, replacing SQLite's ASCII-only ones.
void RegisterCaseFunctions(sqlite3* db);
int ReadOnlyAuthorizer(void* session, int action, const char* a1, const char* a2, const char* db,
                       const char* trigger_or_view) noexcept;

}  // namespace dac
