// The connection component: drivers by identifier, opening on demand, the after-connect event,
// transactions, and what happens to queries when the connection closes or goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dac/ad_fixture.h"
#include "platform/rtl/exceptions.h"

using ::testing::HasSubstr;

namespace {

// Gives the message of what was raised, or a fixed text that none of the expected messages match.
std::string What(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace

// Drivers are looked up when the connection opens, not when the name is set. MSSQL and Ora are
// known but not available, ASA is unknown, and an empty name counts as no driver.
TEST(AdConnectionDrivers, DriversWithoutAnImplementationAreAClearError) {
  const struct {
    const char16_t* driver;
    const char* message;
  } cases[] = {
      {u"MSSQL", "not available"}, {u"mssql", "not available"},
      {u"Ora", "not available"},   {u"ASA", "Unknown database driver 'ASA'"},
      {u"", "no driver"},
  };
  for (const auto& c : cases) {
    dac::TADConnection connection;
    connection.SetDriverName(c.driver);
    // The password is there only to check that the error text doesn't repeat the connection
    // settings.
    connection.Params().Add(u"Password=s3cr3t-pw");
    const std::string message = What([&] { connection.Open(); });
    EXPECT_THAT(message, HasSubstr(c.message)) << rtl::ToUtf8(c.driver);
    EXPECT_THAT(message, ::testing::Not(HasSubstr("s3cr3t-pw")));
    EXPECT_FALSE(connection.Connected());
  }
}

// SetDriverName writes the same DriverID entry that DriverName reads. The count stays at 1, so the
// old value is replaced and not joined by a second one.
TEST(AdConnectionDrivers, DriverNameIsTheDriverIdSetting) {
  dac::TADConnection connection;
  connection.Params().Add(u"DriverID=PG");
  EXPECT_EQ(connection.DriverName(), u"PG");
  connection.SetDriverName(u"SQLITE");
  EXPECT_EQ(connection.Params().Count(), 1);
  EXPECT_EQ(connection.Params().Values(u"DriverID"), u"SQLITE");
}

class AdConnection : public AdTest {
 protected:
  void SetUp() override {
    AdTest::SetUp();
    db_->execute("CREATE TABLE t (id INTEGER)");
  }
};

// The first Open connects and the second query shares that connection, so the event runs once.
// Close also closes both queries, and the next Open connects again, bringing the count to 2.
TEST_P(AdConnection, FirstQueryConnectsAndAfterConnectRunsOncePerConnect) {
  int connects = 0;
  connection_.AfterConnect = [&](dac::TADConnection* sender) {
    EXPECT_EQ(sender, &connection_);
    ++connects;
  };
  EXPECT_FALSE(connection_.Connected());
  auto first = Query({u"SELECT id FROM t"});
  auto second = Query({u"SELECT COUNT(*) AS N FROM t"});
  first->Open();
  second->Open();
  EXPECT_TRUE(connection_.Connected());
  EXPECT_EQ(connects, 1);

  connection_.Close();
  EXPECT_FALSE(first->Active()) << "closing the connection closes its queries";
  EXPECT_FALSE(second->Active());
  first->Open();
  EXPECT_EQ(connects, 2);
}

// A temporary table is visible only in the session that created it, so the query can open only if
// it runs in the session the event prepared.
TEST_P(AdConnection, AfterConnectStatementsRunInTheSessionTheQueriesUse) {
  connection_.AfterConnect = [](dac::TADConnection* sender) {
    sender->ExecSQL(u"CREATE TEMPORARY TABLE session_marker (x INTEGER)");
  };
  auto query = Query({u"SELECT COUNT(*) AS N FROM session_marker"});
  query->Open();
  EXPECT_EQ(query->FieldByName(u"N")->AsInteger(), 0);
}

// The flag is captured by reference, so clearing it later mends the same handler. While it is set,
// both Open and ExecSQL try to connect, run the event and get its error.
TEST_P(AdConnection, AfterConnectErrorReachesWhoeverOpenedAndLeavesItClosed) {
  bool fail = true;
  connection_.AfterConnect = [&](dac::TADConnection*) {
    if (fail) throw rtl::EDatabaseError(u"SET DATEFORMAT failed");
  };
  auto query = Query({u"SELECT id FROM t"});
  EXPECT_THAT(What([&] { query->Open(); }), HasSubstr("SET DATEFORMAT failed"));
  EXPECT_FALSE(query->Active());
  EXPECT_FALSE(connection_.Connected());
  EXPECT_THAT(What([&] { connection_.ExecSQL(u"DELETE FROM t"); }), HasSubstr("SET DATEFORMAT failed"));

  fail = false;
  query->Open();
  EXPECT_TRUE(connection_.Connected());
}

TEST_P(AdConnection, TransactionsCommitAndRollBack) {
  connection_.StartTransaction();
  EXPECT_TRUE(connection_.InTransaction());
  EXPECT_EQ(connection_.ExecSQL(u"INSERT INTO t VALUES (1)"), 1);
  connection_.Rollback();
  EXPECT_FALSE(connection_.InTransaction());
  EXPECT_EQ(count("t"), 0);

  connection_.StartTransaction();
  connection_.ExecSQL(u"INSERT INTO t VALUES (2)");
  // The refused second start leaves the first transaction intact: its row is still committed
  // below.
  EXPECT_THROW(connection_.StartTransaction(), rtl::EDatabaseError);
  connection_.Commit();
  EXPECT_EQ(count("t"), 1);
  EXPECT_THROW(connection_.Commit(), rtl::EDatabaseError);
  // Unlike Commit, Rollback without a transaction does nothing, so clean-up code may call it
  // unconditionally.
  EXPECT_NO_THROW(connection_.Rollback());
}

// Work not committed before Close is lost, so the inserted row must not be found afterwards.
TEST_P(AdConnection, ClosingRollsBackAnOpenTransaction) {
  connection_.StartTransaction();
  connection_.ExecSQL(u"INSERT INTO t VALUES (1)");
  connection_.Close();
  EXPECT_EQ(count("t"), 0);
}

// The connection is destroyed at the end of the inner block while the query is open. It must clear
// the query's pointer, or the later calls would use a dead object.
TEST_P(AdConnection, QueryOutlivingItsConnectionLosesIt) {
  dac::TADQuery query;
  query.SQL().Add(u"SELECT id FROM t");
  {
    dac::TADConnection connection;
    Configure(connection);
    query.SetConnection(&connection);
    query.Open();
  }
  EXPECT_EQ(query.Connection(), nullptr);
  EXPECT_FALSE(query.Active());
  EXPECT_THAT(What([&] { query.Open(); }), HasSubstr("no connection"));
}

// Runs the suite's TEST_P cases once for each of the two drivers.
INSTANTIATE_ON_BOTH_DRIVERS(AdConnection);
