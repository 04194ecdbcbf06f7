// Preparing, binding by name and stepping behave the same on both drivers.
#include <gtest/gtest.h>

#include "dac/driver_fixture.h"
#include "platform/rtl/exceptions.h"

using dac::DataType;
using dac::StepResult;
using dac::Value;

// Runs one set of statement checks on both drivers, through the connection db_ that the base
// fixture opens. SetUp gives each test an empty emp table, so the row counts in the tests are
// absolute. A test prepares SQL, binds parameters by name, steps until Done and reads values from
// the current row, or calls execute to get the affected-row count in one go. Where dialect or
// error text differs, is_pg picks the variant.
class Statements : public DriverTest {
 protected:
  void SetUp() override {
    // The base sets up db_, so it has to run before the table is created.
    DriverTest::SetUp();
    db_->execute("CREATE TABLE emp (cod INTEGER PRIMARY KEY, nom VARCHAR(40), txt TEXT)");
  }
};

TEST_P(Statements, TextWithASecondStatementIsRefusedAndNothingRuns) {
  const char* texts[] = {
      "INSERT INTO emp (cod) VALUES (1); INSERT INTO emp (cod) VALUES (2)",
      "INSERT INTO emp (cod) VALUES (1);DROP TABLE emp",
      "INSERT INTO emp (cod) VALUES (1); -- comment\n DELETE FROM emp",
  };
  // Both entry points must refuse the whole text up front. Had only the leading INSERT run before
  // the error, code 1 would be in the table and the count below would not be 0.
  for (const char* sql : texts) {
    EXPECT_THROW(db_->prepare(sql), rtl::EDatabaseError) << sql;
    EXPECT_THROW(db_->execute(sql), rtl::EDatabaseError) << sql;
  }
  EXPECT_EQ(count("emp"), 0);
}

TEST_P(Statements, TrailingSemicolonsAndCommentsAreOneStatement) {
  // After the first semicolon come only an empty statement, blanks and comments, so this is still
  // one statement and reports its one inserted row.
  EXPECT_EQ(db_->execute("INSERT INTO emp (cod) VALUES (1); ;  -- done\n /* really */"), 1);
  // This semicolon sits inside a literal, so splitting on the bare character would wrongly refuse
  // the text.
  EXPECT_EQ(db_->execute("INSERT INTO emp (cod, nom) VALUES (2, 'a;b')"), 1);
  EXPECT_EQ(count("emp"), 2);
  // A comment alone holds no statement, which is an error at prepare and not a statement that does
  // nothing.
  EXPECT_THROW(db_->prepare("  -- nothing here\n"), rtl::EDatabaseError);
}

TEST_P(Statements, UpperAndLowerChangeEveryLetterNotOnlyAscii) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"peña", "PEÑA", "peña"},
      {"Nómina", "NÓMINA", "nómina"},
      {"ÁRBOL ñandú", "ÁRBOL ÑANDÚ", "árbol ñandú"},
      {"σοφία", "ΣΟΦΊΑ", "σοφία"},
      {"abc-123_", "ABC-123_", "abc-123_"},
  };
  auto st = db_->prepare(
      "SELECT UPPER(:T), LOWER(:T), CASE WHEN UPPER(RTRIM(:T || '  ')) = UPPER(:U) THEN 1 ELSE 0 END");
  for (const Case& c : cases) {
    st->bind("T", DataType::String, Value::text(c.text));
    st->bind("U", DataType::String, Value::text(c.upper));
    ASSERT_EQ(st->step(), StepResult::Row) << c.text;
    EXPECT_EQ(st->value(0).as_text(), c.upper) << c.text;
    EXPECT_EQ(st->value(1).as_text(), std::string(c.lower)) << c.text;
    EXPECT_EQ(st->value(2).as_integer(), 1) << c.text;
    st->reset();
  }
  auto nulls = db_->prepare("SELECT UPPER(NULL), LOWER(NULL)");
  ASSERT_EQ(nulls->step(), StepResult::Row);
  EXPECT_TRUE(nulls->value(0).is_null());
  EXPECT_TRUE(nulls->value(1).is_null());
}

TEST_P(Statements, NamedParameterUsedTwiceIsBoundOnce) {
  db_->execute("INSERT INTO emp (cod, nom) VALUES (1, 'uno')");
  db_->execute("INSERT INTO emp (cod, nom) VALUES (2, 'dos')");
  // :COD and :cod are one parameter, reported in its first spelling, and a single bind fills both
  // places. With 2 bound the second condition reads 20 = 20, so only 'dos' qualifies.
  auto st = db_->prepare("SELECT nom FROM emp WHERE cod = :COD AND cod * 10 = :cod * 10");
  EXPECT_EQ(st->param_names(), std::vector<std::string>{"COD"});
  st->bind("Cod", DataType::Integer, Value::integer(2));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value("NOM"), Value::text("dos"));
  EXPECT_EQ(st->step(), StepResult::Done);
}

TEST_P(Statements, ParamNamesAreDistinctAndInOrder) {
  // The last placeholder repeats the first in another case, so four placeholders give three names,
  // ordered by first appearance.
  auto st = db_->prepare("UPDATE emp SET nom = :P_NOM, txt = :P_TXT WHERE cod = :P_COD AND nom <> :p_nom");
  EXPECT_EQ(st->param_names(), (std::vector<std::string>{"P_NOM", "P_TXT", "P_COD"}));
}

TEST_P(Statements, BindingByPositionFillsEveryUseOfThatName) {
  db_->execute("INSERT INTO emp (cod, nom) VALUES (1, 'uno')");
  db_->execute("INSERT INTO emp (cod, nom) VALUES (2, 'dos')");
  auto st = db_->prepare("SELECT nom FROM emp WHERE nom <> :NOM AND cod = :COD AND cod + 1 = :cod + 1");
  ASSERT_EQ(st->find_param("cod"), 1u);
  st->bind_at(0, DataType::String, Value::text("x"));
  st->bind_at(1, DataType::Integer, Value::integer(2));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value("NOM"), Value::text("dos"));
  EXPECT_EQ(st->step(), StepResult::Done);
  EXPECT_THROW(st->bind_at(2, DataType::Integer, Value::integer(1)), rtl::EDatabaseError);
  EXPECT_FALSE(st->find_param("OTHER"));
}

TEST_P(Statements, StreamedRowsComeInOrderAndALeftStreamFreesTheConnection) {
  for (int i = 1; i <= 4; ++i) db_->execute("INSERT INTO emp (cod) VALUES (" + std::to_string(i) + ")");
  auto st = db_->prepare("SELECT cod FROM emp WHERE cod >= :MIN ORDER BY cod");
  st->stream_rows();
  for (const int from : {1, 3}) {
    st->bind("MIN", DataType::Integer, Value::integer(from));
    std::vector<std::int64_t> codes;
    while (st->step() == StepResult::Row) codes.push_back(st->value(0).as_integer());
    std::vector<std::int64_t> expected;
    for (int c = from; c <= 4; ++c) expected.push_back(c);
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(st->step(), StepResult::Done);
  }
  // Left after its first row, by a reset and by its end.
  st->bind("MIN", DataType::Integer, Value::integer(1));
  ASSERT_EQ(st->step(), StepResult::Row);
  st->reset();
  EXPECT_EQ(count("emp"), 4);
  ASSERT_EQ(st->step(), StepResult::Row);
  st.reset();
  EXPECT_EQ(db_->execute("DELETE FROM emp WHERE cod = 4"), 1);
}

TEST_P(Statements, UnknownAndUnboundParametersAreClearErrors) {
  auto st = db_->prepare("SELECT nom FROM emp WHERE cod = :COD AND nom = :NOM");
  EXPECT_THROW(st->bind("OTHER", DataType::Integer, Value::integer(1)), rtl::EDatabaseError);
  st->bind("COD", DataType::Integer, Value::integer(1));
  try {
    // NOM was never bound. The gap comes to light when the statement runs, and the message names
    // the parameter.
    st->step();
    FAIL() << "ran with an unbound parameter";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Parameter 'NOM' has no value");
  }
}

TEST_P(Statements, ResetRunsAgainWithNewBindings) {
  auto insert = db_->prepare("INSERT INTO emp (cod, nom) VALUES (:COD, :NOM)");
  for (int i = 1; i <= 3; ++i) {
    insert->bind("COD", DataType::Integer, Value::integer(i));
    insert->bind("NOM", DataType::String, Value::text("n" + std::to_string(i)));
    EXPECT_EQ(insert->step(), StepResult::Done);
    // An INSERT without RETURNING yields no row, so the first step already ends it. A second run
    // here would insert the same key again and fail.
    EXPECT_EQ(insert->step(), StepResult::Done) << "a finished statement must not run again by itself";
    insert->reset();
  }
  EXPECT_EQ(count("emp"), 3);
}

TEST_P(Statements, RebindingWhileReadingStartsOver) {
  for (int i = 1; i <= 3; ++i) db_->execute("INSERT INTO emp (cod) VALUES (" + std::to_string(i) + ")");
  auto st = db_->prepare("SELECT cod FROM emp WHERE cod >= :MIN ORDER BY cod");
  st->bind("MIN", DataType::Integer, Value::integer(1));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::integer(1));
  // Binding during a read abandons the old result. Without that, the next step would give 2, the
  // second row for MIN = 1, and not 3.
  st->bind("MIN", DataType::Integer, Value::integer(3));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::integer(3));
  EXPECT_EQ(st->step(), StepResult::Done);
  // After Done there is no current row, so reading a column raises an error and does not return
  // the last value.
  EXPECT_THROW(st->value(0), rtl::EDatabaseError);
}

TEST_P(Statements, RowsAffectedCountsOnlyWrites) {
  for (int i = 1; i <= 5; ++i) db_->execute("INSERT INTO emp (cod) VALUES (" + std::to_string(i) + ")");
  EXPECT_EQ(db_->execute("UPDATE emp SET nom = 'x' WHERE cod > 2"), 3);
  EXPECT_EQ(db_->execute("UPDATE emp SET nom = 'x' WHERE cod > 99"), 0);
  // Five rows are read but none is changed, so the result is 0, as it is for the CREATE TABLE
  // below.
  EXPECT_EQ(db_->execute("SELECT * FROM emp"), 0);
  EXPECT_EQ(db_->execute("CREATE TABLE other (a INTEGER)"), 0);
  EXPECT_EQ(db_->execute("DELETE FROM emp"), 5);
}

TEST_P(Statements, InsertReturningGivesTheRowAndCountsIt) {
  // RETURNING makes the INSERT yield a row as a query does: 5 * 10 arrives as TEN. The write still
  // counts as one affected row once the statement is Done.
  auto st = db_->prepare("INSERT INTO emp (cod, nom) VALUES (:COD, 'x') RETURNING cod * 10 AS ten");
  st->bind("COD", DataType::Integer, Value::integer(5));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value("TEN"), Value::integer(50));
  EXPECT_EQ(st->step(), StepResult::Done);
  EXPECT_EQ(st->rows_affected(), 1);
}

TEST_P(Statements, ColumnsAreFoundWithoutRegardToCase) {
  db_->execute("INSERT INTO emp (cod, nom) VALUES (7, 'siete')");
  auto st = db_->prepare("SELECT cod AS COD_EMPL, nom FROM emp");
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->column_count(), 2);
  EXPECT_EQ(st->find_column("cod_empl"), 0);
  EXPECT_EQ(st->find_column("NOM"), 1);
  // An unknown name gives nullopt here, while value() throws for the same name.
  EXPECT_EQ(st->find_column("missing"), std::nullopt);
  EXPECT_EQ(st->value("Cod_Empl"), Value::integer(7));
  EXPECT_THROW(st->value("missing"), rtl::EDatabaseError);
}

TEST_P(Statements, ErrorsCarryTheDatabaseMessage) {
  db_->execute("INSERT INTO emp (cod) VALUES (1)");
  try {
    db_->execute("INSERT INTO emp (cod) VALUES (1)");
    FAIL() << "duplicate key accepted";
  } catch (const rtl::EDatabaseError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(is_pg() ? "duplicate key" : "UNIQUE constraint failed"), std::string::npos)
        << message;
    // last_error holds the same text as the exception and adds the driver's own code as a string:
    // an SQLSTATE on PostgreSQL, an extended result code on SQLite.
    EXPECT_EQ(db_->last_error().message, message);
    EXPECT_EQ(db_->last_error().code, is_pg() ? "23505" : "1555");  // SQLITE_CONSTRAINT_PRIMARYKEY
  }
  EXPECT_THROW(db_->execute("SELEC nonsense"), rtl::EDatabaseError);
}

TEST_P(Statements, ChrBuildsLineBreaksAndNullStaysNull) {
  // One bind serves both uses of :P. Joining NULL with other text gives NULL, so the second column
  // stays null although its other parts have values.
  auto st = db_->prepare(
      "SELECT 'a' || CHR(13) || CHR(10) || :P, CAST(NULL AS VARCHAR(5)) || CHR(13) || CHR(10) || :P");
  st->bind("P", DataType::String, Value::text("b"));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::text("a\r\nb"));
  EXPECT_TRUE(st->value(1).is_null());
}

TEST_P(Statements, CastsCommentsAndQuotesAreNotParameters) {
  db_->execute("INSERT INTO emp (cod, nom) VALUES (1, ':NOT_A_PARAM')");
  // Names in quotes and in both comment styles must be passed over, as must the double colon of
  // the PostgreSQL cast. Only :N remains, and with 1 bound the sum is 5 + 1 = 6.
  const std::string sql =
      is_pg() ? "SELECT nom, '5'::int + :N FROM emp /* :X */ WHERE nom = ':NOT_A_PARAM' -- :Y"
              : "SELECT nom, CAST('5' AS INTEGER) + :N FROM emp /* :X */ WHERE nom = ':NOT_A_PARAM' -- :Y";
  auto st = db_->prepare(sql);
  EXPECT_EQ(st->param_names(), std::vector<std::string>{"N"});
  st->bind("N", DataType::Integer, Value::integer(1));
  ASSERT_EQ(st->step(), StepResult::Row);
  EXPECT_EQ(st->value(0), Value::text(":NOT_A_PARAM"));
  EXPECT_EQ(st->value(1), Value::integer(6));
}

INSTANTIATE_ON_BOTH_DRIVERS(Statements);
