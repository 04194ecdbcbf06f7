// Transactions and savepoints on both drivers.
#include <gtest/gtest.h>

#include "dac/driver_fixture.h"
#include "platform/rtl/exceptions.h"

using dac::DataType;
using dac::TxMode;
using dac::Value;

// Checks begin, commit, rollback and named savepoints on both drivers, and what a second
// connection sees meanwhile. Each test starts with an empty log table, and the rows left in it
// show which work survived. The insert helper fills only the primary key, so a repeated id is a
// ready way to make a statement fail.
class Transactions : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    db_->execute("CREATE TABLE log (id INTEGER PRIMARY KEY, txt VARCHAR(20))");
  }
  void insert(int id) { db_->execute("INSERT INTO log (id) VALUES (" + std::to_string(id) + ")"); }
};

TEST_P(Transactions, CommitKeepsAndRollbackDiscards) {
  db_->begin();
  EXPECT_TRUE(db_->in_transaction());
  insert(1);
  db_->commit();
  EXPECT_FALSE(db_->in_transaction());
  db_->begin();
  insert(2);
  db_->rollback();
  EXPECT_FALSE(db_->in_transaction());
  EXPECT_EQ(count("log"), 1);
}

TEST_P(Transactions, OtherConnectionsSeeOnlyCommittedRows) {
  auto other = open();
  db_->begin();
  insert(1);
  auto st = other->prepare("SELECT COUNT(*) FROM log");
  ASSERT_EQ(st->step(), dac::StepResult::Row);
  EXPECT_EQ(st->value(0), Value::integer(0));
  db_->commit();
  // Ends the first read so that the next step runs the query afresh and sees the commit: the count
  // goes from 0 to 1.
  st->reset();
  ASSERT_EQ(st->step(), dac::StepResult::Row);
  EXPECT_EQ(st->value(0), Value::integer(1));
}

TEST_P(Transactions, MisuseIsAnErrorButRollbackIsAlwaysSafe) {
  EXPECT_THROW(db_->commit(), rtl::EDatabaseError);
  // With no transaction open, rollback must not throw, so cleanup code can call it without asking
  // first.
  EXPECT_NO_THROW(db_->rollback());
  db_->begin();
  EXPECT_THROW(db_->begin(), rtl::EDatabaseError);
  // The refused second begin leaves the first transaction open.
  EXPECT_TRUE(db_->in_transaction());
  db_->rollback();
  EXPECT_THROW(db_->savepoint("sp"), rtl::EDatabaseError) << "a savepoint needs a transaction";
}

TEST_P(Transactions, FailedStatementInsideSavepointIsUndoneAndWorkGoesOn) {
  db_->begin();
  insert(1);
  for (int id : {2, 1, 3}) {  // the second insert fails on the key
    // Each row gets its own savepoint, so a failure undoes that row alone. PostgreSQL refuses
    // further work after an error until such a rollback. Ids 1, 2 and 3 remain.
    db_->savepoint("row");
    try {
      insert(id);
      db_->release("row");
    } catch (const rtl::EDatabaseError&) {
      db_->rollback_to("row");
      // Rolling back to a savepoint keeps it defined, so it is released here as on the success
      // path.
      db_->release("row");
    }
  }
  db_->commit();
  EXPECT_EQ(count("log"), 3);
}

TEST_P(Transactions, RollbackToSavepointUndoesOnlyLaterWork) {
  db_->begin();
  insert(1);
  db_->savepoint("a");
  insert(2);
  // Removes row 2 only: row 1 was written before the savepoint and row 3 comes after the rollback.
  db_->rollback_to("a");
  insert(3);
  db_->commit();
  auto st = db_->prepare("SELECT id FROM log ORDER BY id");
  std::vector<std::int64_t> ids;
  while (st->step() == dac::StepResult::Row) ids.push_back(st->value(0).as_integer());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 3}));
}

TEST_P(Transactions, SavepointNamesMustBePlainIdentifiers) {
  db_->begin();
  EXPECT_THROW(db_->savepoint("x; DROP TABLE log"), rtl::EDatabaseError);
  EXPECT_THROW(db_->savepoint(""), rtl::EDatabaseError);
  db_->rollback();
  EXPECT_EQ(count("log"), 0);
}

TEST_P(Transactions, ReadOnlyTransactionRefusesWritesThenEnds) {
  insert(1);
  db_->begin(TxMode::ReadOnly);
  EXPECT_EQ(count("log"), 1);
  EXPECT_THROW(insert(2), rtl::EDatabaseError);
  db_->rollback();
  insert(3);  // writing works again once the read-only transaction is over
  db_->begin(TxMode::ReadOnly);
  // Ending by commit must lift the ban on writes just as rollback did above. Rows 1, 3 and 4 are
  // left.
  db_->commit();
  insert(4);
  EXPECT_EQ(count("log"), 3);
}

TEST_P(Transactions, ImmediateTransactionWrites) {
  db_->begin(TxMode::Immediate);
  insert(1);
  db_->commit();
  EXPECT_EQ(count("log"), 1);
}

INSTANTIATE_ON_BOTH_DRIVERS(Transactions);
