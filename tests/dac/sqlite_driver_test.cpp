// What only the SQLite driver does: locking with a busy timeout, the reading-only restriction,
// its connection settings.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/dac/open.h"
#include "platform/dac/sqlite/sqlite_connection.h"
#include "platform/rtl/exceptions.h"
#include "support/sqlite_temp_file.h"

using dac::DataType;
using dac::StepResult;
using dac::TxMode;
using dac::Value;

namespace {

// Exercises the SQLite driver on a temporary file: its settings, its lock timeout, a connection
// limited to reading listed tables, the CHR function and its parameter rules. SetUp creates an emp
// table with one row and a secret table that the reading tests must not reach. Where a test needs
// a second connection with other settings, it opens one on the same file, so both see the same
// data and locks. This helper returns the first column of the first row of a query.
Value Scalar(dac::Connection& db, const std::string& sql) {
  auto st = db.prepare(sql);
  EXPECT_EQ(st->step(), StepResult::Row) << sql;
  return st->value(0);
}

class SqliteDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = file_.open();
    db_->execute("CREATE TABLE emp (cod INTEGER PRIMARY KEY, nom VARCHAR(40))");
    db_->execute("CREATE TABLE secret (pwd VARCHAR(40))");
    db_->execute("INSERT INTO emp VALUES (1, 'uno')");
  }
  // Starts from the settings of the test file and lets the extra ones replace or extend them, so
  // the new connection goes to the same database as db_.
  std::unique_ptr<dac::Connection> open_with(dac::ConnectionParams extra) {
    auto params = file_.params();
    for (auto& [k, v] : extra) params[k] = v;
    return dac::Open("SQLITE", params);
  }

  // Declared before db_, so the connection is closed before the file object is destroyed.
  test_support::SqliteTempFile file_;
  std::unique_ptr<dac::Connection> db_;
};

}  // namespace

TEST_F(SqliteDriver, FilesUseWalAndForeignKeys) {
  EXPECT_EQ(Scalar(*db_, "PRAGMA journal_mode"), Value::text("wal"));
  // SQLite keeps this setting per connection and not in the file, so it has to be switched on at
  // every open.
  EXPECT_EQ(Scalar(*db_, "PRAGMA foreign_keys"), Value::integer(1));
  EXPECT_EQ(db_->driver_id(), "SQLITE");
}

TEST_F(SqliteDriver, LockedDatabaseFailsClearlyAfterTheBusyTimeout) {
  // Immediate takes the write lock at the start. A deferred transaction would take it no earlier
  // than its first write.
  db_->begin(TxMode::Immediate);
  db_->execute("INSERT INTO emp VALUES (2, 'dos')");
  auto other = open_with({{"BusyTimeout", "150"}});
  const auto start = std::chrono::steady_clock::now();
  try {
    other->begin(TxMode::Immediate);
    FAIL() << "took a write lock another connection holds";
  } catch (const rtl::EDatabaseError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("database is locked"), std::string::npos) << message;
    EXPECT_NE(message.find("150 ms"), std::string::npos) << message;
  }
  // The limit is below the 150 ms timeout to allow for coarse timers, yet high enough to show that
  // the driver waited before giving up.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  // A plain write outside a transaction meets the same lock and has to fail too.
  EXPECT_THROW(other->execute("INSERT INTO emp VALUES (3, 'tres')"), rtl::EDatabaseError);
  // Readers still read the last committed state meanwhile (WAL).
  EXPECT_EQ(Scalar(*other, "SELECT COUNT(*) FROM emp"), Value::integer(1));
  db_->commit();
  EXPECT_NO_THROW(other->execute("INSERT INTO emp VALUES (3, 'tres')"));
}

TEST_F(SqliteDriver, ReadingOnlyConnectionRunsOnlySelectsOverItsTables) {
  db_->execute("CREATE VIEW emp_view AS SELECT nom FROM emp");
  // Built directly and not through Open, because the restriction is set on the SqliteConnection
  // class.
  auto reader = std::make_unique<dac::SqliteConnection>(file_.params());
  // The names are matched without regard to case: EMP allows emp. The view is listed along with
  // the table it reads from.
  reader->restrict_to_reading({"EMP", "Emp_View"});
  EXPECT_EQ(Scalar(*reader, "SELECT nom FROM emp WHERE cod = 1"), Value::text("uno"));
  EXPECT_EQ(Scalar(*reader, "SELECT COUNT(*) FROM emp_view"), Value::integer(1));
  const char* refused[] = {
      "SELECT * FROM secret",
      "SELECT COUNT(*) FROM secret",
      "SELECT EXISTS (SELECT 1 FROM secret)",
      "SELECT name FROM sqlite_master",
      "SELECT * FROM pragma_table_info('secret')",
      "SELECT (SELECT pwd FROM secret) FROM emp",
      "INSERT INTO emp VALUES (5, 'x')",
      "UPDATE emp SET nom = 'x'",
      "DELETE FROM emp",
      "CREATE TABLE t (a INTEGER)",
      "DROP TABLE emp",
      "ATTACH DATABASE '/tmp/other.db' AS other",
      "PRAGMA journal_mode = DELETE",
      "PRAGMA table_info(secret)",
      "BEGIN",
  };
  // The refusal has to come at prepare, before anything could run.
  for (const char* sql : refused) EXPECT_THROW(reader->prepare(sql), rtl::EDatabaseError) << sql;
  EXPECT_EQ(Scalar(*db_, "SELECT COUNT(*) FROM emp"), Value::integer(1));
  // The driver's own transaction statements still work.
  reader->begin(TxMode::ReadOnly);
  // The restriction refuses BEGIN as caller SQL, so the driver must let its own transaction
  // statements past it.
  reader->rollback();
}

TEST_F(SqliteDriver, OpenModesControlCreationAndWriting) {
  test_support::SqliteTempFile missing;
  // ReadWrite opens an existing file and must not create one, so a path without a file is an
  // error.
  EXPECT_THROW(dac::Open("SQLITE", {{"Database", missing.path().string()}, {"OpenMode", "ReadWrite"}}),
               rtl::EDatabaseError);
  auto reader = open_with({{"OpenMode", "ReadOnly"}});
  EXPECT_EQ(Scalar(*reader, "SELECT COUNT(*) FROM emp"), Value::integer(1));
  EXPECT_THROW(reader->execute("INSERT INTO emp VALUES (9, 'x')"), rtl::EDatabaseError);
  // A setting with an unknown value is an error and does not fall back to a default. The same goes
  // for a timeout that is not a number.
  EXPECT_THROW(open_with({{"OpenMode", "Sometimes"}}), rtl::EDatabaseError);
  EXPECT_THROW(open_with({{"BusyTimeout", "soon"}}), rtl::EDatabaseError);
  EXPECT_THROW(dac::Open("SQLITE", {}), rtl::EDatabaseError);
}

TEST_F(SqliteDriver, ChrCoversUnicodeAndRefusesInvalidCodes) {
  // The three codes take two, three and four bytes in UTF-8. The last is spelled out as F0 9F 98
  // 80.
  EXPECT_EQ(Scalar(*db_, "SELECT CHR(241) || CHR(8364) || CHR(128512)"), Value::text("ñ€\xF0\x9F\x98\x80"));
  EXPECT_TRUE(Scalar(*db_, "SELECT CHR(NULL)").is_null());
  // 0 is refused, 55296 is D800, the first surrogate, and 1114112 is one above the highest Unicode
  // code point.
  for (const char* sql : {"SELECT CHR(0)", "SELECT CHR(55296)", "SELECT CHR(1114112)"}) {
    auto st = db_->prepare(sql);
    // The text is valid SQL, so prepare succeeds and the error appears when the function runs.
    EXPECT_THROW(st->step(), rtl::EDatabaseError) << sql;
  }
}

TEST_F(SqliteDriver, OnlyNamedParametersAreAccepted) {
  // Parameters are bound by name, and a question mark has none.
  EXPECT_THROW(db_->prepare("SELECT * FROM emp WHERE cod = ?"), rtl::EDatabaseError);
  EXPECT_THROW(db_->prepare("SELECT * FROM emp WHERE cod = @cod"), rtl::EDatabaseError);
}

TEST_F(SqliteDriver, AnArrayParameterIsRefused) {
  auto st = db_->prepare("SELECT * FROM emp WHERE cod = :COD");
  const std::vector<dac::Value> codes{dac::Value::integer(1)};
  EXPECT_THROW(st->bind_array_at(0, dac::DataType::Integer, codes), rtl::EDatabaseError);
}

TEST_F(SqliteDriver, ParameterSpelledInTwoCasesIsOneParameter) {
  // SQLite itself treats :cod and :COD as two parameters, so the driver has to join them. One bind
  // of 4 fills both, and the sum is 8.
  auto st = db_->prepare("SELECT :cod + :COD");
  EXPECT_EQ(st->param_names(), std::vector<std::string>{"cod"});
  st->bind("Cod", DataType::Integer, Value::integer(4));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::integer(8));
}

TEST_F(SqliteDriver, DateColumnsHoldingOtherTextStayText) {
  db_->execute("CREATE TABLE d (f DATE, t TIMESTAMP)");
  // SQLite does not enforce declared column types, so a DATE column can hold any text.
  db_->execute("INSERT INTO d VALUES ('31/12/2023', 'yesterday')");
  auto st = db_->prepare("SELECT f, t FROM d");
  ASSERT_EQ(st->step(), StepResult::Row);
  // Text that is not an ISO date comes back unchanged, with no error and no null, so no stored
  // data is hidden from the caller.
  EXPECT_EQ(st->value(0), Value::text("31/12/2023"));
  EXPECT_EQ(st->value(1), Value::text("yesterday"));
}
