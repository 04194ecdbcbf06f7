#pragma once
// What the fault suites share: a demo database on SQLite or PostgreSQL, the module opened with
// dlopen for one test and driven as a user drives it, a run held at a known point and watched
// through "Actualizar" with a hook where the fault is injected, and the checks of what a run cut
// short leaves behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module_host.h"
#include "platform/dac/connection.h"
#include "platform/rtl/types.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace faults {

inline constexpr char kPassword[] = "clave-demo";
inline constexpr char kClosingCaption[] = "Liquidación Insignias";

enum class Store { Sqlite, Postgres };

// A demo database of `employees` (coded 1001 on; the third and fourth fail on purpose).
class DemoStore {
 public:
  DemoStore(Store store, int employees);
  bool is_pg() const { return pg_.has_value(); }
  // What insignias-server --database and the LOCAL protocol take: a file or a postgresql:// URI.
  std::string target() const;
  std::unique_ptr<dac::Connection> Open() const;
  std::int64_t Count(const std::string& sql) const;
  int employees() const { return employees_; }

 private:
  int employees_;
  std::optional<test_support::SqliteTempFile> sqlite_;
  std::optional<test_support::PgDatabase> pg_;
};

// libCInsCalc.so opened for one test; closed at the end, so that the test's unload is the
// module's last (unless something else in the process holds it).
class OpenedModule {
 public:
  OpenedModule();
  ~OpenedModule();
  OpenedModule(const OpenedModule&) = delete;
  OpenedModule& operator=(const OpenedModule&) = delete;
  void* handle() const { return handle_; }
  // dlclose now; false when dlclose failed.
  bool Close();
  // ZOpUnLoadDll and ZOpLoadDllW called directly, as a host does from inside its own callbacks.
  void CallUnload() const;
  ZwHwnd CallLoad(const run_test::Session& session) const;

 private:
  void* handle_ = nullptr;
};

// Whether libCInsCalc.so is mapped in this process.
bool ModuleMapped();

// How one press of the start button ended.
struct RunEnd {
  int32_t status = 0;
  std::vector<run_test::ShownBox> boxes;  // shown during the run
  std::vector<run_test::ShownError> errors;
  int progress_seen = 0;  // highest gauge position seen while it ran
  bool fault_injected = false;

  // The closing message ("... Proceso Terminado ..."), or null.
  const run_test::ShownBox* Closing() const;
  // Every message the user saw, one per line.
  std::string Shown() const;
};

// A user of the loaded module: the month's employees selected, start pressed, the progress
// tab watched ("Actualizar" now and then) while the run lasts.
class ModuleUser {
 public:
  ModuleUser(const OpenedModule& module, const run_test::Session& session);
  run_test::ModuleHost& host() { return host_; }
  bool loaded() const { return host_.Window() != 0; }

  // The month's employees through the query button; the count the form shows.
  std::string SelectEmployees();
  // Presses start and waits for its end. With a fault, the run is held before its employee
  // `held_at` + 1 (a gate of the test, support/run_gate.h); `fault` runs once, inside the run,
  // when the gauge shows that the run waits there (0: held before its first employee), and then
  // the run goes on.
  RunEnd Start(std::function<void()> fault = {}, int held_at = 0);

 private:
  run_test::ModuleHost host_;
};

// The session of a demo user on `store` through the LOCAL protocol, or through insignias-server
// at `server` with DCOM.
run_test::Session LocalSession(const DemoStore& store);
run_test::Session DcomSession(const std::string& server);

// What any run, also one cut short, leaves: the registry row of the session with the results
// of exactly the employees it counts as done, no employee logged twice, the log header.
// Returns the number of result rows.
std::int64_t ExpectNothingLost(const DemoStore& store, rtl::Integer session);

// A run that ends as the user expects: the closing message, with `processed` of `total`.
void ExpectCompleted(const RunEnd& end, int total);

}  // namespace faults
