// What a statement from outside may cost: its time and the size of its answer, each a server
// setting; a client that leaves before its answer, which stops the statement; and a stop
// (SIGTERM) that ends the server soon whatever runs, a provider statement or a liquidation,
// with nothing half-written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/datasnap/http_app_server.h"
#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "raw_protocol.h"
#include "run_calls.h"
#include "server/class_ids.h"
#include "server_fixture.h"
#include "support/file_text.h"
#include "support/raw_connection.h"
#include "support/run_gate.h"
#include "support/wait_until.h"

namespace server_test {
namespace {

using datasnap::Invoke;
using ole::Variant;

constexpr auto& kPassword = kDemoRunPassword;
constexpr int kEmployees = 60;

// 60^6 rows to count: far longer than any budget a test gives it.
constexpr char16_t kCrossJoin[] =
    u"SELECT COUNT(*) FROM BI_EMPLE A, BI_EMPLE B, BI_EMPLE C, BI_EMPLE D, BI_EMPLE E, BI_EMPLE F";
// One value of ten million characters.
constexpr char16_t kHugeValue[] =
    u"SELECT REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE('xxxxxxxxxx', 'x', 'xxxxxxxxxx'), 'x', "
    u"'xxxxxxxxxx'), 'x', 'xxxxxxxxxx'), 'x', 'xxxxxxxxxx'), 'x', 'xxxxxxxxxx'), 'x', 'xxxxxxxxxx') AS V "
    u"FROM BI_EMPLE LIMIT 1";

std::unique_ptr<TestDatabase> Demo(const std::string& driver) { return DemoDatabase(driver, kEmployees); }

std::unique_ptr<datasnap::HttpAppServer> LoggedInTo(const ServerProcess& process,
                                                    rtl::Integer* session = nullptr) {
  auto server = ConnectTo(process.address());
  const auto number = LogIn(*server, u"demo", kPassword, 1);
  if (session) *session = number;
  return server;
}

// The error a provider answer ended with (empty when it gave its rows).
std::string RecordsError(datasnap::IAppServer& server, rtl::StringView text) {
  try {
    data::TParams none;
    server.GetRecords(u"DtsPTemporal", rtl::String(text), none);
    return {};
  } catch (const rtl::Exception& e) {
    return e.what();
  }
}

// True once `sql` answers a non-zero count, asked every 20 ms for up to a minute.
bool WaitFor(const TestDatabase& db, const std::string& sql) {
  return test_support::WaitUntil([&] { return db.Scalar(sql) > 0; }, test_support::kStateBound,
                                 std::chrono::milliseconds(20));
}

// Active statements of the server's sessions on the test cluster.
constexpr const char* kServerActive =
    "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = 'insignias-server' AND state = 'active' "
    "AND query LIKE '%BI_EMPLE%BI_EMPLE%BI_EMPLE%BI_EMPLE%BI_EMPLE%BI_EMPLE%'";

class ServerLimits : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { db_ = Demo(GetParam()); }
  std::unique_ptr<TestDatabase> db_;
};

// Each limit as its setting gives it; the connection then answers the next query as ever.
TEST_P(ServerLimits, AnAnswerPastItsTimeOrBytesStopsWithWhatToDo) {
  const struct {
    const char* setting;
    const char* value;
    const char16_t* query;
    const char* says;
  } cases[] = {
      {"--statement-timeout", "1", kCrossJoin, "pasó de su tiempo de 1 s y se detuvo"},
      {"--max-answer-bytes", "1048576", kHugeValue, "pasa de 1048576 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    auto process = ServerProcess::Serving(db_->target(), {}, {c.setting, c.value});
    auto server = LoggedInTo(*process);
    const auto error = RecordsError(*server, c.query);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(RecordsError(*server, u"SELECT COUNT(*) FROM BI_EMPLE"), "");
  }
}

// Answers below and far above what the server sends ahead in one write: each comes whole, row
// for row, and the connection answers the next query as ever.
TEST_P(ServerLimits, SmallAndLargeAnswersArriveWhole) {
  auto process = ServerProcess::Serving(db_->target());
  auto server = LoggedInTo(*process);
  // 100,000 characters a row: 60 rows are some 6 MB.
  const rtl::String large =
      u"SELECT COD_EMPL, REPLACE(REPLACE(REPLACE(REPLACE('xxxxxxxxxx', 'x', 'xxxxxxxxxx'), 'x', "
      u"'xxxxxxxxxx'), 'x', 'xxxxxxxxxx'), 'x', 'xxxxxxxxxx') AS V FROM BI_EMPLE";
  for (int i = 0; i < 2; ++i) {
    data::TParams none;
    const auto packet = server->GetRecords(u"DtsPTemporal", large, none);
    ASSERT_EQ(packet.rows.size(), static_cast<std::size_t>(kEmployees));
    for (const auto& row : packet.rows) ASSERT_EQ(row.values.at(1).AsString().size(), 100000u);
    const auto small = server->GetRecords(u"DtsPTemporal", u"SELECT COUNT(*) FROM BI_EMPLE", none);
    ASSERT_EQ(small.rows.size(), 1u);
    EXPECT_EQ(small.rows[0].values.at(0).AsInteger(), kEmployees);
  }
}

TEST_P(ServerLimits, SigtermStopsARunningStatementAndTheServerEnds) {
  // A budget no test reaches: only the stop can end the statement.
  auto process = ServerProcess::Serving(db_->target(), {}, {"--statement-timeout", "3600"});
  auto server = LoggedInTo(*process);
  auto answer = std::async(std::launch::async, [&] { return RecordsError(*server, kCrossJoin); });
  if (db_->is_pg()) {
    ASSERT_TRUE(WaitFor(*db_, kServerActive)) << "the statement never ran";
  }
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(process->Terminate(), 0);
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  RecordProperty("stop_seconds", std::to_string(took));
  std::cout << "[ figure ] SIGTERM during a four-way cross join (" << GetParam() << "): the server ended in "
            << took << " s\n";
  EXPECT_NE(answer.get(), "");
  if (db_->is_pg()) {
    EXPECT_EQ(db_->Scalar(kServerActive), 0);
  }
}

// A client that sends a long statement and closes its connection before the first row: the
// statement stops then, not at its budget, and the server answers on.
TEST_P(ServerLimits, AStatementStopsWhenItsClientLeavesBeforeItsFirstRow) {
  const auto log = std::filesystem::temp_directory_path() /
                   ("leaving-" + GetParam() + "-" + std::to_string(::getpid()) + ".log");
  std::filesystem::remove(log);
  auto process = ServerProcess::Serving(db_->target(), log.string(), {"--statement-timeout", "3600"});
  const auto login = LogInRaw(process->port(), u"demo", kPassword);
  ASSERT_EQ(login.status, 0) << login.error;
  {
    test_support::RawConnection client(process->port());
    ASSERT_TRUE(client.Send(PostRequest(process->port(), "/ds/v1/records",
                                        datasnap::EncodeRecordsRequest(u"DtsPTemporal", kCrossJoin, {}),
                                        "X-Connection: " + login.token + "\r\n")));
    if (db_->is_pg()) {
      ASSERT_TRUE(WaitFor(*db_, kServerActive)) << "the statement never ran";
    }
  }
  EXPECT_TRUE(test_support::WaitUntil(
      [&] {
        return test_support::ReadFile(log).find("stopped: the client closed its connection") !=
               std::string::npos;
      },
      test_support::kStateBound, std::chrono::milliseconds(20)))
      << test_support::ReadFile(log);
  if (db_->is_pg()) {
    EXPECT_TRUE(test_support::WaitUntil([&] { return db_->Scalar(kServerActive) == 0; }));
  }
  auto server = LoggedInTo(*process);
  EXPECT_EQ(RecordsError(*server, u"SELECT COUNT(*) FROM BI_EMPLE"), "");
  std::filesystem::remove(log);
}

// A stop halfway through a run: the run ends after the employee it is on, with its rows whole,
// and a run after it liquidates the rest, so that the two give what a run without a stop gives.
TEST_P(ServerLimits, SigtermDuringARunEndsItAfterAnEmployeeAndARerunMatchesACleanRun) {
  const auto fingerprint = [](const TestDatabase& db) {
    return std::vector<std::int64_t>{
        db.Scalar("SELECT COUNT(*) FROM BP_LIQIN"),
        db.Scalar("SELECT COALESCE(SUM(NUM_INSI), 0) FROM BP_LIQIN"),
        db.Scalar("SELECT COALESCE(SUM(PUN_TOTA), 0) FROM BP_LIQIN"),
        db.Scalar("SELECT CAST(COALESCE(SUM(PUN_LIQU), 0) * 100 AS INTEGER) FROM BP_LIQIN")};
  };
  const auto procesar = [&](datasnap::IAppServer& server, rtl::Integer session) {
    Variant input = RunRecord(session), output = ole::VarArrayCreate(0, -1), error = rtl::String();
    const auto status = Invoke(server, u"Procesar", {&input, &output, &error}).AsInteger();
    return std::make_pair(status, rtl::ToUtf8(error.AsString()));
  };

  // A clean run on a twin database.
  const auto clean = Demo(GetParam());
  {
    auto process = ServerProcess::Serving(clean->target());
    rtl::Integer session = 0;
    auto server = LoggedInTo(*process, &session);
    procesar(*server, session);
  }

  test_support::RunGate gate;
  const std::string log = ::testing::TempDir() + "limits-" + GetParam() + ".log";
  std::filesystem::remove(log);
  auto process = ServerProcess::Serving(db_->target(), log);
  rtl::Integer session = 0;
  auto server = LoggedInTo(*process, &session);
  auto run = std::async(std::launch::async, [&] { return procesar(*server, session); });
  gate.Let(kEmployees / 3);
  ASSERT_TRUE(
      WaitFor(*db_, "SELECT COUNT(*) FROM BP_EJLIQ WHERE NUM_PROC = " + std::to_string(kEmployees / 3)));
  const auto asked = std::chrono::steady_clock::now();
  std::thread terminate([&] { EXPECT_EQ(process->Terminate(), 0); });
  // The run waits at the gate before its next employee; once let go it meets the stop.
  test_support::WaitUntil(
      [&] { return test_support::ReadFile(log).find("stopping on signal") != std::string::npos; },
      test_support::kStateBound, std::chrono::milliseconds(20));
  gate.Open();
  terminate.join();
  const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  std::cout << "[ figure ] SIGTERM during a liquidation (" << GetParam() << "): the server ended in " << took
            << " s\n";
  const auto stopped = run.get();
  EXPECT_EQ(stopped.first, 1);
  EXPECT_NE(stopped.second.find("errores"), std::string::npos) << stopped.second;
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM GN_DLOGE WHERE TXT_ERRO LIKE '%servidor se est% cerrando%'"),
            1);
  const auto kept = db_->Scalar("SELECT COUNT(*) FROM BP_LIQIN");
  EXPECT_LT(kept, fingerprint(*clean)[0]);
  // Its registry row says it was stopped, as its history row does.
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM GN_RGPRO WHERE DES_RGPR = 'Liquidación detenida'"), 1);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM BP_HILIQ WHERE EST_EJEC = 'D'"), 1);

  gate.Open();
  auto again = ServerProcess::Serving(db_->target());
  auto rerun = LoggedInTo(*again);
  procesar(*rerun, session);
  EXPECT_EQ(fingerprint(*db_), fingerprint(*clean));
  // The rerun took up the stopped run: it listed and liquidated only the rest.
  const auto history = [&](const TestDatabase& db, const std::string& column) {
    return db.Scalar("SELECT SUM(" + column + ") FROM BP_HILIQ");
  };
  EXPECT_EQ(
      db_->Scalar("SELECT NUM_LIST FROM BP_HILIQ WHERE RMT_EJEC = (SELECT MAX(RMT_EJEC) FROM BP_HILIQ)"),
      kEmployees - kept);
  EXPECT_EQ(history(*db_, "NUM_LIQU"), history(*clean, "NUM_LIQU"));
  EXPECT_EQ(history(*db_, "CAST(ROUND(PUN_LIQU * 100) AS INTEGER)"),
            history(*clean, "CAST(ROUND(PUN_LIQU * 100) AS INTEGER)"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, ServerLimits, ::testing::Values("SQLITE", "PG"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server_test
