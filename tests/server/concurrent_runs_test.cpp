// Runs of several companies at once through one server give what the same runs give one after
// the other: nothing of one company's run reaches another's, and none is lost under contention.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/utf.h"
#include "run_calls.h"
#include "server_fixture.h"

namespace server_test {
namespace {

constexpr int kCompanies = 8;
constexpr int kEmployees = 40;

// The demo's company 1 copied into companies 2..8, each seen by the demo user.
std::unique_ptr<TestDatabase> EightCompanies(const std::string& driver) {
  auto db = DemoDatabase(driver, kEmployees);
  auto connection = db->Open();
  // In the order their keys need them.
  for (const char* table : {"GN_EMPRE", "GN_USEMP", "BI_EMPLE", "BP_INSIG", "BP_ASINS", "BP_OBARI",
                            "ED_FOMEI", "ED_DFOME", "ED_EVALU"})
    for (int company = 2; company <= kCompanies; ++company) {
      connection->execute(std::string("CREATE TEMP TABLE ZZ_COPIA AS SELECT * FROM ") + table +
                          " WHERE COD_EMPR = 1");
      connection->execute("UPDATE ZZ_COPIA SET COD_EMPR = " + std::to_string(company));
      connection->execute(std::string("INSERT INTO ") + table + " SELECT * FROM ZZ_COPIA");
      connection->execute("DROP TABLE ZZ_COPIA");
    }
  return db;
}

// What a company's results add up to.
std::vector<std::int64_t> Totals(const TestDatabase& db, int company) {
  const std::string where = " FROM BP_LIQIN WHERE COD_EMPR = " + std::to_string(company);
  return {db.Scalar("SELECT COUNT(*)" + where), db.Scalar("SELECT COALESCE(SUM(NUM_INSI), 0)" + where),
          db.Scalar("SELECT COALESCE(SUM(PUN_TOTA), 0)" + where),
          db.Scalar("SELECT CAST(COALESCE(SUM(PUN_LIQU), 0) * 100 AS INTEGER)" + where)};
}

// One company's run as the worker thread makes it: its own connection and login.
CallAnswer RunCompany(const ServerProcess& process, int company) {
  auto server = ConnectTo(process.address());
  const auto session = LogIn(*server, u"demo", kDemoRunPassword, company);
  return Call3(*server, u"Procesar", RunRecord(session, company));
}

class ConcurrentRuns : public ::testing::TestWithParam<std::string> {};

TEST_P(ConcurrentRuns, EightCompaniesAtOnceGiveTheTotalsOfEightRunsOneAfterTheOther) {
  const auto together = EightCompanies(GetParam());
  const auto apart = EightCompanies(GetParam());
  {
    auto process = ServerProcess::Serving(apart->target());
    for (int company = 1; company <= kCompanies; ++company) {
      const auto answer = RunCompany(*process, company);
      EXPECT_EQ(answer.output[0].AsInteger(), kEmployees) << company << ": " << rtl::ToUtf8(answer.error);
    }
  }
  auto process = ServerProcess::Serving(together->target());
  std::vector<std::future<CallAnswer>> runs;
  for (int company = 1; company <= kCompanies; ++company)
    runs.push_back(std::async(std::launch::async, [&, company] { return RunCompany(*process, company); }));
  for (int company = 1; company <= kCompanies; ++company) {
    const auto answer = runs[company - 1].get();
    EXPECT_EQ(answer.output[0].AsInteger(), kEmployees) << company << ": " << rtl::ToUtf8(answer.error);
  }
  for (int company = 1; company <= kCompanies; ++company) {
    EXPECT_GT(Totals(*apart, company)[0], 0) << company;
    EXPECT_EQ(Totals(*together, company), Totals(*apart, company)) << company;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ConcurrentRuns, ::testing::Values("SQLITE", "PG"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace server_test
