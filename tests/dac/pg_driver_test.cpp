// What only the PostgreSQL driver does: connection strings, a dropped connection, COMMIT after
// a failure, row and advisory locks, the parameter rewrite against a real server, a deadline
// that goes with the transaction it was set for, arrays of parameters.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/dac/open.h"
#include "platform/rtl/exceptions.h"
#include "support/pg_cluster.h"

using dac::DataType;
using dac::StepResult;
using dac::TxMode;
using dac::Value;

namespace {

// Runs the PostgreSQL driver against a real server, with a fresh database and a one-row emp table
// for each test. Tests about locks or lost connections open a second connection to the same
// database and check what one session sees of the other. This helper prepares a query, takes its
// first row and returns the first column. Errors are expected as EDatabaseError, with the SQLSTATE
// left in last_error() of the connection that failed.
Value Scalar(dac::Connection& db, const std::string& sql) {
  auto st = db.prepare(sql);
  EXPECT_EQ(st->step(), StepResult::Row) << sql;
  return st->value(0);
}

class PgDriver : public ::testing::Test {
 protected:
  // Row 1 is what the tests below rely on: they look it up, lock it, and collide with its key.
  void SetUp() override {
    db_ = database_.open();
    db_->execute("CREATE TABLE emp (cod INTEGER PRIMARY KEY, nom VARCHAR(40))");
    db_->execute("INSERT INTO emp VALUES (1, 'uno')");
  }
  std::string port() const { return std::to_string(test_support::PgCluster::instance().port()); }

  // Declared before db_, so that the connection is closed before the database object is destroyed.
  test_support::PgDatabase database_;
  std::unique_ptr<dac::Connection> db_;
};

}  // namespace

TEST_F(PgDriver, ConnectsByUriKeyValueTextOrSettings) {
  const std::string uri = "postgresql://postgres@127.0.0.1:" + port() + "/" + database_.name();
  EXPECT_EQ(Scalar(*dac::Open("pg", {{"ConnectionString", uri}}), "SELECT nom FROM emp"), Value::text("uno"));
  EXPECT_EQ(Scalar(*dac::Open("PG", {{"ConnectionString", database_.connection_string()}}),
                   "SELECT COUNT(*) FROM emp"),
            Value::integer(1));
  // A setting overrides the connection string.
  auto other = dac::Open("PG", {{"ConnectionString", uri}, {"Database", "postgres"}});
  // The URI names the test database, so getting postgres back shows that the separate Database
  // setting won.
  EXPECT_EQ(Scalar(*other, "SELECT current_database()"), Value::text("postgres"));
  EXPECT_EQ(db_->driver_id(), "PG");
}

TEST_F(PgDriver, PasswordNeverAppearsInConnectionErrors) {
  const std::string secret = "s3cr3t-Pa55";
  // The attempts fail at different stages: an unknown option in key=value text, an unknown option
  // in a URI, a quote left open, and a refusal by the server itself. Each stage words its own
  // message, and any of them could echo the input.
  const dac::ConnectionParams attempts[] = {
      {{"ConnectionString", "host=127.0.0.1 port=" + port() + " password=" + secret + " bogus_option=1"}},
      {{"ConnectionString", "postgresql://postgres:" + secret + "@127.0.0.1:" + port() + "/x?bogus=1"}},
      {{"ConnectionString", "host=127.0.0.1 password='" + secret}},
      // The server names the unknown role, which here is the password itself.
      {{"Server", "127.0.0.1"}, {"Port", port()}, {"User_Name", secret}, {"Password", secret}},
  };
  for (const auto& params : attempts) {
    try {
      dac::Open("PG", params);
      // A successful connection would leave no message to check, so it counts as a failure.
      ADD_FAILURE() << "connected";
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << e.what();
    }
  }
}

TEST_F(PgDriver, DroppedConnectionIsAClearError) {
  // The backend process id has to be read before the kill, while this connection can still run a
  // query.
  const auto pid = Scalar(*db_, "SELECT pg_backend_pid()").as_integer();
  auto killer = database_.open();
  // The second argument makes the server wait up to 5000 ms for the backend to end. Without the
  // wait, the is_alive() check below could run while the session still exists.
  auto kill = killer->prepare("SELECT pg_terminate_backend(:PID, 5000)");
  kill->bind("PID", DataType::Integer, Value::integer(pid));
  ASSERT_EQ(kill->step(), StepResult::Row);
  ASSERT_EQ(kill->value(0), Value::boolean(true));

  EXPECT_FALSE(db_->is_alive());
  try {
    db_->execute("SELECT 1");
    FAIL() << "ran on a dropped connection";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("Connection to the database was lost"), std::string::npos)
        << e.what();
  }
  // 08006 is the SQLSTATE for a connection failure.
  EXPECT_EQ(db_->last_error().code, "08006");
  EXPECT_FALSE(db_->in_transaction());
  // Cleanup code may call rollback() after any error, so it must not throw a second one when the
  // connection, and the transaction with it, is already gone.
  EXPECT_NO_THROW(db_->rollback());
  EXPECT_TRUE(killer->is_alive());
}

TEST_F(PgDriver, CommitAfterAFailedStatementIsReportedNotSilentlyRolledBack) {
  db_->begin();
  db_->execute("INSERT INTO emp VALUES (2, 'dos')");
  // Key 1 exists from SetUp. The duplicate puts the whole transaction into the failed state.
  EXPECT_THROW(db_->execute("INSERT INTO emp VALUES (1, 'again')"), rtl::EDatabaseError);
  EXPECT_THROW(db_->execute("INSERT INTO emp VALUES (3, 'tres')"), rtl::EDatabaseError)
      << "PostgreSQL refuses everything until the transaction ends";
  // PostgreSQL answers COMMIT in a failed transaction with a ROLLBACK and no error. The driver has
  // to turn that into an exception, or the caller would believe row 2 was saved.
  EXPECT_THROW(db_->commit(), rtl::EDatabaseError);
  EXPECT_FALSE(db_->in_transaction());
  // Just the row from SetUp remains. The insert of row 2 succeeded at first but went with the
  // transaction.
  EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM emp"), Value::integer(1));
}

TEST_F(PgDriver, AStreamedReadThatFailsHalfwayRaisesThereAndLeavesTheConnectionUsable) {
  db_->begin();
  db_->execute("INSERT INTO emp VALUES (2, 'dos')");
  auto st = db_->prepare("SELECT 6 / (n - 2) FROM generate_series(1, 3) n");
  st->stream_rows();
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::integer(-6));
  try {
    st->step();
    FAIL() << "the division by zero of the second row was not raised";
  } catch (const rtl::EDatabaseError&) {
    EXPECT_EQ(db_->last_error().code, "22012");  // division_by_zero
  }
  db_->rollback();
  EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM emp"), Value::integer(1));
}

TEST_F(PgDriver, NoOtherStatementRunsWhileAStreamIsRead) {
  db_->execute("INSERT INTO emp VALUES (2, 'dos')");
  auto st = db_->prepare("SELECT cod FROM emp ORDER BY cod");
  st->stream_rows();
  ASSERT_EQ(st->step(), StepResult::Row);
  auto other = db_->prepare("SELECT COUNT(*) FROM emp");
  EXPECT_THROW(other->step(), rtl::EDatabaseError);
  ASSERT_EQ(st->step(), StepResult::Row);
  ASSERT_EQ(st->step(), StepResult::Done);
  ASSERT_EQ(other->step(), StepResult::Row);
  EXPECT_EQ(other->value(0), Value::integer(2));
}

TEST_F(PgDriver, SelectForUpdateHoldsTheRowUntilCommit) {
  auto other = database_.open();
  // Without a limit the blocked UPDATE would wait for the lock for ever, because the same thread
  // has to release it.
  other->execute("SET lock_timeout = '200ms'");
  db_->begin();
  auto lock = db_->prepare("SELECT nom FROM emp WHERE cod = :COD FOR UPDATE");
  lock->bind("COD", DataType::Integer, Value::integer(1));
  // The row is locked when the query runs, not when it is prepared, so this step must come before
  // the other connection tries its update.
  ASSERT_EQ(lock->step(), StepResult::Row);
  EXPECT_THROW(other->execute("UPDATE emp SET nom = 'x' WHERE cod = 1"), rtl::EDatabaseError);
  EXPECT_EQ(other->last_error().code, "55P03");  // lock_not_available
  db_->commit();
  // The same UPDATE now goes through and returns its count of affected rows.
  EXPECT_EQ(other->execute("UPDATE emp SET nom = 'x' WHERE cod = 1"), 1);
}

TEST_F(PgDriver, AdvisoryLocksWorkThroughPlainSql) {
  auto other = database_.open();
  auto try_lock = [](dac::Connection& c) {
    auto st = c.prepare("SELECT pg_try_advisory_lock(:KEY)");
    // The key is larger than 32 bits can hold, so it has to be bound as LargeInt.
    st->bind("KEY", DataType::LargeInt, Value::integer(8211000042));
    EXPECT_EQ(st->step(), StepResult::Row);
    return st->value(0).as_boolean();
  };
  // An advisory lock of this kind belongs to the session and not to a transaction, so it stays
  // held after the statement ends, until it is unlocked or the session closes.
  EXPECT_TRUE(try_lock(*db_));
  // The try form returns false at once instead of waiting, so no lock timeout is needed here.
  EXPECT_FALSE(try_lock(*other));
  EXPECT_EQ(Scalar(*db_, "SELECT pg_advisory_unlock(8211000042)"), Value::boolean(true));
  EXPECT_TRUE(try_lock(*other));
}

TEST_F(PgDriver, NumericAndTimestampTextIsReadExactly) {
  auto st = db_->prepare(
      "SELECT CAST('0.1' AS NUMERIC(5,1)), CAST('123456789012.3456' AS NUMERIC(20,4)), "
      "TIMESTAMP '2023-12-31 23:59:59.9996', TIMESTAMP '2024-02-29 12:00:00.123456', DATE '0001-01-01', "
      "CAST('-0.0000001' AS NUMERIC)");
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::real(0.1));
  EXPECT_EQ(st->value(1), Value::real(123456789012.3456));
  // 45292 is 2024-01-01: .9996 s rounds up to a full second and carries through midnight.
  EXPECT_EQ(st->value(2), Value::timestamp(45292.0)) << "rounds to the millisecond into the next day";
  // 45351.5 is noon on 2024-02-29. The microseconds .123456 round to 123 ms.
  EXPECT_EQ(st->value(3), Value::timestamp(45351.5 + 123.0 / 86400000.0));
  EXPECT_EQ(st->value(4), Value::date(-693593.0));
  EXPECT_EQ(st->value(5), Value::real(-0.0000001));
  // Precision and scale come from the cast to NUMERIC(20,4), not from the digits of the value.
  EXPECT_EQ(st->column(1).precision, 20);
  EXPECT_EQ(st->column(1).scale, 4);
}

TEST_F(PgDriver, ValuesThePlatformCannotHoldAreErrors) {
  auto st = db_->prepare("SELECT TIMESTAMP 'infinity'");
  ASSERT_EQ(st->step(), StepResult::Row);
  // The row itself arrives without trouble. The error comes when the column is converted, since
  // infinity has no date serial.
  EXPECT_THROW(st->value(0), rtl::EDatabaseError);
}

TEST_F(PgDriver, RewriteLeavesPostgresQuotingAlone) {
  auto st = db_->prepare(
      "SELECT E'it\\'s :A', $$ :B $$, $q$ :C $q$, \"a:b\", :D::text || '' "
      "FROM (SELECT 1 AS \"a:b\") s /* :E /* :F */ */");
  // Of all the colons in the text just :D is a parameter. The others sit in strings, a quoted
  // identifier, a nested comment or the :: cast.
  EXPECT_EQ(st->param_names(), std::vector<std::string>{"D"});
  st->bind("D", DataType::Integer, Value::integer(5));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::text("it's :A"));
  EXPECT_EQ(st->value(1), Value::text(" :B "));
  EXPECT_EQ(st->value(2), Value::text(" :C "));
  EXPECT_EQ(st->value(3), Value::integer(1));
  EXPECT_EQ(st->value(4), Value::text("5"));
  // A $n written by the caller has no name to bind by, so prepare refuses it.
  EXPECT_THROW(db_->prepare("SELECT $1"), rtl::EDatabaseError);
}

TEST_F(PgDriver, StatementsSurviveManyPreparesAndTypeChanges) {
  auto st = db_->prepare("SELECT CAST(:V AS TEXT)");
  st->bind("V", DataType::Integer, Value::integer(1));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::text("1"));
  st->bind("V", DataType::Date, Value::date(45291.0));  // prepared again with the new type
  // The bind above also starts the statement afresh, with no explicit reset after the earlier row.
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::text("2023-12-31"));
  for (int i = 0; i < 300; ++i) {
    // Each statement is destroyed at the end of its pass, which is when its server-side
    // counterpart has to become disposable.
    auto one = db_->prepare("SELECT :I");
    one->bind("I", DataType::Integer, Value::integer(i));
    ASSERT_EQ(one->step(), StepResult::Row);
  }
  // The view lists the statements of the current session, so it must be read through db_. The
  // limit of 20 leaves room for those still alive and for a few not yet dropped, but not for 300.
  EXPECT_LE(Scalar(*db_, "SELECT COUNT(*) FROM pg_prepared_statements").as_integer(), 20)
      << "server-side statements of finished statements are dropped";
}

// A deadline set before a transaction holds inside it and leaves with it, so the next user of
// the connection meets the session's own setting; outside a transaction it is the session's
// value until lifted. Either way a statement past it is stopped.
TEST_F(PgDriver, ADeadlineGoesWithItsTransactionAndLeavesTheSessionAsItWas) {
  using std::chrono::steady_clock;
  const auto timeout = [&] { return Scalar(*db_, "SHOW statement_timeout").as_text(); };
  const std::string own = timeout();
  for (const bool in_transaction : {true, false}) {
    SCOPED_TRACE(in_transaction ? "in a transaction" : "outside one");
    db_->set_deadline(steady_clock::now() + std::chrono::seconds(30));
    if (in_transaction) db_->begin(TxMode::ReadOnly);
    EXPECT_NE(timeout(), own);
    if (in_transaction) db_->rollback();
    db_->set_deadline(steady_clock::time_point::max());
    EXPECT_EQ(timeout(), own);

    db_->set_deadline(steady_clock::now() + std::chrono::milliseconds(200));
    if (in_transaction) db_->begin(TxMode::ReadOnly);
    EXPECT_THROW(Scalar(*db_, "SELECT pg_sleep(60)"), rtl::EDatabaseError);
    EXPECT_TRUE(dac::IsCancelError(db_->last_error())) << db_->last_error().message;
    db_->rollback();
    db_->set_deadline(steady_clock::time_point::max());
    EXPECT_EQ(timeout(), own);
  }
}

// A list bound as one array comes back element for element through unnest, nulls and texts that
// look like the array's own syntax included, each value converted as a single bind converts it;
// a type no array can hold is refused.
TEST_F(PgDriver, AnArrayParameterCarriesEachValueAsASingleBindWould) {
  struct Case {
    DataType type;
    std::vector<Value> values;
    std::vector<Value> expected;
  };
  const Case cases[] = {
      {DataType::Float,
       {Value::real(1.5), Value::null(), Value::real(-2e300), Value::integer(7)},
       {Value::real(1.5), Value::null(), Value::real(-2e300), Value::real(7)}},
      {DataType::Integer,
       {Value::integer(3), Value::integer(-2147483648)},
       {Value::integer(3), Value::integer(-2147483648)}},
      {DataType::Bcd, {Value::real(12.25), Value::null()}, {Value::real(12.25), Value::null()}},
      {DataType::String,
       {Value::text("a,b"), Value::text("{x}"), Value::text("\"q\" \\ z"), Value::text("NULL"),
        Value::text("")},
       {Value::text("a,b"), Value::text("{x}"), Value::text("\"q\" \\ z"), Value::text("NULL"),
        Value::text("")}},
      {DataType::Date, {Value::date(45352)}, {Value::date(45352)}},
      {DataType::Integer, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto st = db_->prepare("SELECT U.V FROM unnest(:LIST) WITH ORDINALITY AS U (V, N) ORDER BY U.N");
    st->bind_array_at(0, c.type, c.values);
    std::vector<Value> read;
    while (st->step() == StepResult::Row) read.push_back(st->value(0));
    EXPECT_EQ(read, c.expected);
  }
  auto st = db_->prepare("SELECT unnest(:LIST)");
  EXPECT_THROW(st->bind_array_at(0, DataType::Blob, std::vector<Value>{Value::blob({1})}),
               rtl::EDatabaseError);
  EXPECT_THROW(st->bind_array_at(0, DataType::SmallInt, std::vector<Value>{Value::integer(70000)}),
               rtl::EDatabaseError);
}
