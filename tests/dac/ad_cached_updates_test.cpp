// Cached updates of the query component: rows kept pending until ApplyUpdates, which writes a
// batch all or nothing, counts failed rows, leaves auto-increment columns to the database (or
// writes them, for databases without such columns), and updates and deletes by key or by the
// loaded values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dac/ad_fixture.h"
#include "platform/data/field.h"
#include "platform/rtl/exceptions.h"

using ::testing::HasSubstr;

namespace {

// Turns an exception into its message so a test can match part of it. When nothing is raised, the
// fixed text comes back and the match fails, showing why.
std::string What(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

}  // namespace

class AdCachedUpdates : public AdTest {
 protected:
  void SetUp() override {
    AdTest::SetUp();
    // The check on cod gives the tests a row the database itself refuses: a negative cod fails
    // when it is written, not when it is posted.
    db_->execute("CREATE TABLE log_t (id " + AutoIncKey() +
                 ", cod INTEGER NOT NULL CHECK (cod > 0), txt VARCHAR(40), stamp TIMESTAMP)");
    // The condition loads no rows, so what cache_ holds is just what a test appends.
    cache_ = Query({u"SELECT ID, COD, TXT, STAMP", u"FROM LOG_T", u"WHERE 1 = 0"});
    cache_->SetCachedUpdates(true);
    cache_->SetAutoIncFields(u"ID");
  }

  // Opens the query when needed, so a test can close it and start a new batch. ID is left unset
  // because SetUp declares it auto-increment.
  void Add(int cod, const rtl::String& txt) {
    if (!cache_->Active()) cache_->Open();
    cache_->Append();
    cache_->FieldByName(u"COD")->SetAsInteger(cod);
    cache_->FieldByName(u"TXT")->SetAsString(txt);
    // A TDateTime counts days from 30 December 1899, with the time as a fraction: 45291.5 is noon
    // on 31 December 2023.
    cache_->FieldByName(u"STAMP")->SetAsDateTime(45291.5);
    cache_->Post();
  }

  void InsertRows(int n) {
    for (int i = 1; i <= n; ++i)
      db_->execute("INSERT INTO log_t (cod, txt) VALUES (" + std::to_string(i) + ", 'row " +
                   std::to_string(i) + "')");
  }

  // A missing row and a null text give different answers, so a deleted row can't be mistaken for
  // an empty one.
  std::string Text(int id) {
    auto st = db_->prepare("SELECT txt FROM log_t WHERE id = :ID");
    st->bind("ID", dac::DataType::Integer, dac::Value::integer(id));
    if (st->step() != dac::StepResult::Row) return "(none)";
    return st->value(0).is_null() ? "(null)" : st->value(0).as_text();
  }

  std::unique_ptr<dac::TADQuery> cache_;
};

// Posting writes nothing: 49 rows stay pending and the table is empty. The fiftieth joins them and
// one ApplyUpdates writes all 50, after which the change count is zero and a second call finds
// nothing to send.
TEST_P(AdCachedUpdates, RowsStayPendingUntilAppliedThenTheBatchIsWrittenOnce) {
  for (int i = 1; i <= 49; ++i) Add(i, u"entry");
  EXPECT_EQ(cache_->ChangeCount(), 49);
  EXPECT_EQ(count("log_t"), 0);

  Add(50, u"entry");
  EXPECT_EQ(cache_->ApplyUpdates(0), 0);
  EXPECT_EQ(count("log_t"), 50);
  EXPECT_EQ(scalar("SELECT COUNT(DISTINCT id) FROM log_t").as_integer(), 50) << "ids come from the database";
  EXPECT_EQ(cache_->ChangeCount(), 0);
  cache_->CommitUpdates();
  EXPECT_EQ(cache_->ApplyUpdates(0), 0);
  EXPECT_EQ(count("log_t"), 50) << "an applied row is not sent again";
}

// The error limit given to ApplyUpdates and the failures it should report; -1 sets no limit.
struct FailureCase {
  int maxErrors;
  int expected;
};

// The count shows where the batch stops. With a limit of 0, row 2 is one failure too many and ends
// it at 1. With a limit of 1, row 2 is tolerated and row 4 ends it at 2. With -1 or 5 the batch
// reaches its end, again with 2. A tolerated failure still keeps the good rows out of the table.
TEST_P(AdCachedUpdates, FailingRowsAreCountedAndNothingOfTheBatchIsWritten) {
  // Rows 2 and 4 break the table's check.
  for (const FailureCase c : {FailureCase{0, 1}, FailureCase{1, 2}, FailureCase{-1, 2}, FailureCase{5, 2}}) {
    SCOPED_TRACE("MaxErrors " + std::to_string(c.maxErrors));
    // Closing discards the five rows left pending by the case before; without it the change count
    // would grow past 5.
    cache_->Close();
    // Even numbers are negated, so the cods are 1, -2, 3, -4, 5 with texts "row 1" to "row 5".
    for (int i = 1; i <= 5; ++i) Add(i % 2 == 0 ? -i : i, u"row " + rtl::String(1, char16_t(u'0' + i)));
    EXPECT_EQ(cache_->ApplyUpdates(c.maxErrors), c.expected);
    EXPECT_EQ(static_cast<int>(cache_->ApplyErrors().size()), c.expected);
    EXPECT_EQ(count("log_t"), 0);
    EXPECT_EQ(cache_->ChangeCount(), 5);
  }

  // Mended, the same pending rows go in once each.
  for (const char16_t* txt : {u"row 2", u"row 4"}) {
    // The rows have no id from the database yet, so they are found by their text.
    ASSERT_TRUE(cache_->Locate(u"TXT", ole::Variant(txt)));
    cache_->Edit();
    cache_->FieldByName(u"COD")->SetAsInteger(99);
    cache_->Post();
  }
  EXPECT_EQ(cache_->ApplyUpdates(0), 0);
  EXPECT_EQ(count("log_t"), 5);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM log_t WHERE cod = 99").as_integer(), 2);
}

TEST_P(AdCachedUpdates, ALargeBatchGoesInWholeAndInOrderOrNotAtAll) {
  // More rows than one INSERT carries, the bad one late in the batch.
  for (int i = 1; i <= 150; ++i) Add(i == 140 ? -i : i, u"row");
  EXPECT_EQ(cache_->ApplyUpdates(-1), 1);
  EXPECT_EQ(count("log_t"), 0);

  ASSERT_TRUE(cache_->Locate(u"COD", ole::Variant(-140)));
  cache_->Edit();
  cache_->FieldByName(u"COD")->SetAsInteger(140);
  cache_->Post();
  EXPECT_EQ(cache_->ApplyUpdates(0), 0);
  EXPECT_EQ(count("log_t"), 150);
  EXPECT_EQ(
      scalar(
          "SELECT COUNT(*) FROM log_t a WHERE (SELECT COUNT(*) FROM log_t b WHERE b.id < a.id) <> a.cod - 1")
          .as_integer(),
      0)
      << "ids follow the order the rows were added in";
}

// CommitUpdates forgets the changes without sending them, so it belongs after a successful
// ApplyUpdates; called before, as here, it loses both rows.
TEST_P(AdCachedUpdates, CommitUpdatesDropsPendingChangesUnwritten) {
  Add(1, u"a");
  Add(2, u"b");
  cache_->CommitUpdates();
  EXPECT_EQ(cache_->ChangeCount(), 0);
  EXPECT_EQ(cache_->ApplyUpdates(-1), 0);
  EXPECT_EQ(count("log_t"), 0);
}

// The idle query has no connection assigned at all, so ApplyUpdates must return before it looks
// for one.
TEST_P(AdCachedUpdates, ApplyWithNothingPendingNeedsNoConnection) {
  dac::TADQuery idle;
  idle.SetCachedUpdates(true);
  EXPECT_EQ(idle.ApplyUpdates(0), 0);
  EXPECT_FALSE(connection_.Connected());
}

TEST_P(AdCachedUpdates, AutoIncFieldIsReadOnlyAndLeftToTheDatabase) {
  cache_->Open();
  EXPECT_EQ(cache_->FieldByName(u"ID")->DataType(), data::ftAutoInc);
  cache_->Append();
  EXPECT_THAT(What([&] { cache_->FieldByName(u"ID")->SetAsInteger(7); }), HasSubstr("cannot be modified"));
  // Drops the half-made row; otherwise it would still be in the data set when the next row is
  // appended.
  cache_->Cancel();
  Add(1, u"first");
  Add(2, u"second");
  ASSERT_EQ(cache_->ApplyUpdates(0), 0);
  // On a new table numbering starts at 1, so these ids also show that rows are written in the
  // order they were appended.
  EXPECT_EQ(Text(1), "first");
  EXPECT_EQ(Text(2), "second");
}

TEST_P(AdCachedUpdates, WithoutAutoIncFieldsTheColumnIsWrittenLikeAnyOther) {
  cache_->Open();
  // The setting is cleared while the query is open, and the existing ID field must become writable
  // at once.
  cache_->SetAutoIncFields(u"");
  EXPECT_FALSE(cache_->FieldByName(u"ID")->ReadOnly());
  for (const int id : {7, 8}) {
    cache_->Append();
    cache_->FieldByName(u"ID")->SetAsInteger(id);
    cache_->FieldByName(u"COD")->SetAsInteger(1);
    cache_->FieldByName(u"TXT")->SetAsString(u"given");
    cache_->Post();
  }
  ASSERT_EQ(cache_->ApplyUpdates(0), 0);
  EXPECT_EQ(Text(7), "given");
  EXPECT_EQ(Text(8), "given");
  EXPECT_EQ(count("log_t"), 2);
}

// The same edit and delete run twice: first with ID naming the row, then with no key fields, where
// the values loaded at Open identify it.
TEST_P(AdCachedUpdates, EditsAndDeletesFindTheirRowByKeyOrByLoadedValues) {
  for (const char16_t* keys : {u"ID", u""}) {
    SCOPED_TRACE(rtl::ToUtf8(keys));
    db_->execute("DELETE FROM log_t");
    InsertRows(3);
    // Deleting rows need not restart the numbering, so the second pass reads its first id instead
    // of assuming 1.
    const auto first = scalar("SELECT MIN(id) FROM log_t").as_integer();
    auto query = Query({u"SELECT ID, COD, TXT FROM LOG_T ORDER BY ID"});
    query->SetCachedUpdates(true);
    query->SetAutoIncFields(u"ID");
    query->UpdateOptions().KeyFields = keys;
    query->Open();
    query->Edit();
    query->FieldByName(u"TXT")->SetAsString(u"changed");
    query->Post();
    // The first row is edited, the second deleted and the third left alone, which shows that
    // neither statement reaches beyond its own row.
    query->Next();
    query->Delete();
    EXPECT_EQ(query->ChangeCount(), 2);
    ASSERT_EQ(query->ApplyUpdates(0), 0);
    EXPECT_EQ(Text(static_cast<int>(first)), "changed");
    EXPECT_EQ(Text(static_cast<int>(first) + 1), "(none)");
    EXPECT_EQ(Text(static_cast<int>(first) + 2), "row 3");
  }
}

// The other session changes txt, a column this query did not edit, and the second update still
// fails, because the row is matched by its loaded values. The first update would succeed alone but
// is undone with the batch, so no cod reaches 50.
TEST_P(AdCachedUpdates, RowChangedByAnotherUserFailsAndNothingIsWritten) {
  InsertRows(2);
  auto query = Query({u"SELECT ID, COD, TXT FROM LOG_T ORDER BY ID"});
  query->SetCachedUpdates(true);
  query->Open();
  query->Edit();
  query->FieldByName(u"COD")->SetAsInteger(50);
  query->Post();
  query->Next();
  query->Edit();
  query->FieldByName(u"COD")->SetAsInteger(60);
  query->Post();
  db_->execute("UPDATE log_t SET txt = 'theirs' WHERE cod = 2");

  EXPECT_EQ(query->ApplyUpdates(-1), 1);
  EXPECT_THAT(rtl::ToUtf8(query->ApplyErrors().at(0)),
              HasSubstr("Record not found or changed by another user"));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM log_t WHERE cod >= 50").as_integer(), 0);
  EXPECT_EQ(query->ChangeCount(), 2);
}

// Covers an edit, a delete and an insert together: row 1 gets its text back, row 3 returns and the
// appended row with cod 9 goes.
TEST_P(AdCachedUpdates, CancelUpdatesRestoresTheLoadedRows) {
  InsertRows(3);
  auto query = Query({u"SELECT ID, COD, TXT FROM LOG_T ORDER BY ID"});
  query->SetCachedUpdates(true);
  query->Open();
  query->Edit();
  query->FieldByName(u"TXT")->SetAsString(u"changed");
  query->Post();
  query->Last();
  query->Delete();
  query->Append();
  query->FieldByName(u"COD")->SetAsInteger(9);
  query->Post();
  query->CancelUpdates();
  EXPECT_EQ(query->ChangeCount(), 0);
  EXPECT_EQ(query->RecordCount(), 3);
  ASSERT_TRUE(query->Locate(u"COD", ole::Variant(1)));
  EXPECT_EQ(query->FieldByName(u"TXT")->AsString(), u"row 1");
  EXPECT_TRUE(query->Locate(u"COD", ole::Variant(3)));
  EXPECT_FALSE(query->Locate(u"COD", ole::Variant(9)));
}

// A failed batch must undo only its own work. The caller's row was inserted earlier in the same
// transaction and has to survive until Commit.
TEST_P(AdCachedUpdates, InsideTheCallersTransactionTheBatchIsASavepoint) {
  connection_.StartTransaction();
  connection_.ExecSQL(u"INSERT INTO log_t (cod, txt) VALUES (1, 'caller')");
  Add(-1, u"bad");
  EXPECT_EQ(cache_->ApplyUpdates(0), 1);
  EXPECT_TRUE(connection_.InTransaction()) << "the caller's transaction goes on";
  // The refused row is still pending; unless it is dropped here, the next ApplyUpdates would send
  // it again and fail.
  cache_->CommitUpdates();
  Add(2, u"good");
  EXPECT_EQ(cache_->ApplyUpdates(0), 0);
  connection_.Commit();
  EXPECT_EQ(count("log_t"), 2);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM log_t WHERE txt = 'bad'").as_integer(), 0);
}

// With two tables in the FROM clause the target can't be read from the text, so it must be named.
// The name goes into SQL, so anything but a plain table name is refused.
TEST_P(AdCachedUpdates, TableToWriteMustBeKnownAndPlain) {
  auto join = Query({u"SELECT a.ID, a.COD FROM LOG_T a, LOG_T b WHERE 1 = 0"});
  join->SetCachedUpdates(true);
  join->SetAutoIncFields(u"ID");
  join->Open();
  join->Append();
  join->FieldByName(u"COD")->SetAsInteger(1);
  join->Post();
  EXPECT_THAT(What([&] { join->ApplyUpdates(0); }), HasSubstr("UpdateTableName"));
  join->UpdateOptions().UpdateTableName = u"LOG_T; DROP TABLE LOG_T";
  EXPECT_THAT(What([&] { join->ApplyUpdates(0); }), HasSubstr("not a table name"));
  join->UpdateOptions().UpdateTableName = u"LOG_T";
  // The pending row outlived both refusals and is written once the name is right.
  EXPECT_EQ(join->ApplyUpdates(0), 0);
  EXPECT_EQ(count("log_t"), 1);
}

// Supplies the driver parameter; a TEST_P body doesn't run until its suite is instantiated.
INSTANTIATE_ON_BOTH_DRIVERS(AdCachedUpdates);
