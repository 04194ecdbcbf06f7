#pragma once
// What the server suites share: a database with the schema and a small fixture (two companies,
// their users, employees, insignias and awards, places), and the application server reached
// the two ways the module reaches it: the local server object loaded through the class registry
// (libZInsCalcBD.so) and the insignias-server program over loopback HTTP.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dac/connection.h"
#include "platform/datasnap/app_server.h"
#include "platform/ole/variant.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

namespace server_test {

// Fixture users: "demo" and "tercero" see company 1, "otro" company 2; "inactivo" is not active.
inline constexpr char16_t kDemoPassword[] = u"clave-demo";
inline constexpr char16_t kOtherPassword[] = u"clave-otro";
inline constexpr char16_t kThirdPassword[] = u"clave-tercero";
// 1 January and 31 January 2024, the range of the fixture's awards in company 1.
inline constexpr double kJanuaryFirst = 45292;
inline constexpr double kJanuaryLast = 45322;

// The employee statement exactly as the process form sends it.
inline constexpr char16_t kEmployeeStatement[] =
    u"SELECT DISTINCT A.COD_EMPL, B.NOM_EMPL, B.APE_EMPL FROM BP_ASINS A, BI_EMPLE B WHERE A.COD_EMPR = "
    u"B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :P_COD_EMPR AND A.FEC_ASIG BETWEEN :P_FEC_INIC "
    u"AND :P_FEC_FINA";

// The statements the library's clean-up sends, blanks included.
inline constexpr char16_t kDeleteLog[] =
    u" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    u"(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    u"UPPER(RTRIM(:PST_COD_PROG))) ";
inline constexpr char16_t kDeleteLogHeader[] =
    u" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    u"(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    u"UPPER(RTRIM(:PST_COD_PROG))) ";
inline constexpr char16_t kDeleteRegistry[] =
    u" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND      "
    u"  "
    u"(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ";

// A fresh database ("SQLITE": a file; "PG": a database of the test cluster) with the schema.
class TestDatabase {
 public:
  explicit TestDatabase(const std::string& driver, bool with_fixture = true);
  bool is_pg() const { return driver_ == "PG"; }
  // What --database and Set_Appserver take: the file path or a postgresql:// URI.
  const std::string& target() const { return target_; }
  std::unique_ptr<dac::Connection> Open() const;
  // Runs one statement of the test's own.
  void Exec(const std::string& sql) const;
  std::int64_t Scalar(const std::string& sql) const;

 private:
  std::string driver_;
  std::optional<test_support::SqliteTempFile> sqlite_;
  std::optional<test_support::PgDatabase> pg_;
  std::string target_;
};

// insignias-server as a child process, stopped (SIGTERM) at the end.
class ServerProcess {
 public:
  // Its standard error goes to `log` when given (else nowhere).
  explicit ServerProcess(std::vector<std::string> args, const std::string& log = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts serving `target` on a free loopback port and waits until it listens.
  static std::unique_ptr<ServerProcess> Serving(const std::string& target, const std::string& log = {},
                                                std::vector<std::string> extra_args = {});
  // Runs the program to its end and returns its exit code and what it printed (standard error
  // goes to `log` when given).
  static int Run(std::vector<std::string> args, std::string* output = nullptr, const std::string& log = {});

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // SIGKILL, and wait.
  void Kill();
  // SIGTERM, and waits (up to a minute, then SIGKILL) for the end; returns the exit status
  // (128 + signal when it had to be killed).
  int Terminate();

  static std::filesystem::path Program();

 private:
  int pid_ = -1;
  int port_ = 0;
  int out_fd_ = -1;
};

// The login record the worker thread sends: nine elements, the company as element 4.
ole::Variant LoginRecord(rtl::StringView user, rtl::StringView password, rtl::Integer company);

// Logs in through `server`: returns the session number, or fails the test.
rtl::Integer LogIn(datasnap::IAppServer& server, rtl::StringView user, rtl::StringView password,
                   rtl::Integer company);

// One of the ways in.
enum class Transport { InProcess, Http };

struct Way {
  std::string driver;
  Transport transport;
};

std::string WayName(const ::testing::TestParamInfo<Way>& info);
inline void PrintTo(const Way& way, std::ostream* os) {
  *os << way.driver << (way.transport == Transport::Http ? " over HTTP" : " in process");
}

// A suite that runs on both databases, each both ways.
class ServerTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new server object (a new connection), not logged in.
  std::unique_ptr<datasnap::IAppServer> NewObject();
  // A new server object logged in as `user`; its session number in *session.
  std::unique_ptr<datasnap::IAppServer> LoggedIn(rtl::StringView user, rtl::StringView password,
                                                 rtl::Integer company, rtl::Integer* session = nullptr);

  bool http() const { return GetParam().transport == Transport::Http; }

  std::optional<TestDatabase> db_;
  std::unique_ptr<ServerProcess> process_;
};

#define INSTANTIATE_ALL_WAYS(Suite)                                                        \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      Ways, Suite,                                                                         \
      ::testing::Values(::server_test::Way{"SQLITE", ::server_test::Transport::InProcess}, \
                        ::server_test::Way{"SQLITE", ::server_test::Transport::Http},      \
                        ::server_test::Way{"PG", ::server_test::Transport::InProcess},     \
                        ::server_test::Way{"PG", ::server_test::Transport::Http}),         \
      ::server_test::WayName)

}  // namespace server_test
