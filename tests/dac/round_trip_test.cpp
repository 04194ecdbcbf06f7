// Values written through a typed parameter come back as the same value and type on both drivers,
// and an equality filter with the same parameter finds the row.
#include <gtest/gtest.h>

#include "dac/driver_fixture.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

using dac::DataType;
using dac::Value;

namespace {

// Writes values through typed parameters on SQLite and PostgreSQL and checks that both give back
// the same values and column types. A table of cases drives the main test, which for each one
// creates a table, inserts, selects with an equality filter and drops the table again. Other tests
// cover nulls, padded characters, values refused at bind, the types of expressions, and values
// written as SQL literals. Every test runs once per driver, on a new database that the fixture
// prepares.
struct RoundTrip {
  const char* label;
  const char* column;  // declared column type, the same text on both databases
  DataType type;
  // Bound twice, once for the insert and once for the filter, so both uses must convert it in the
  // same way.
  Value in;
  // Differs from in where binding converts the value: the integer 12 in a NUMERIC(15,2) column
  // comes back as the real 12.0.
  Value out;
  // Follows from the declared column and not from the parameter: 65535 bound as Word to an INTEGER
  // column reads back as Integer.
  DataType column_type;
};

rtl::TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  return rtl::EncodeDateTime(static_cast<rtl::Word>(y), static_cast<rtl::Word>(m), static_cast<rtl::Word>(d),
                             static_cast<rtl::Word>(h), static_cast<rtl::Word>(n), static_cast<rtl::Word>(s),
                             static_cast<rtl::Word>(ms));
}

// 200 lines with an accented letter and CR LF endings, so that truncation, a wrong encoding or
// changed line breaks would show up as a difference.
std::string LongMemo() {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "línea " + std::to_string(i) + "\r\n";
  return text;
}

// The cases sit at the edges of each type: range limits, a 64-bit value beyond 32 bits, dates
// before 1899-12-30, empty text and empty blobs that must not turn into null, and blob bytes such
// as 0 and 92 (a backslash) that a text format would have to escape.
const RoundTrip kRoundTrips[] = {
    {"smallint_min", "SMALLINT", DataType::SmallInt, Value::integer(-32768), Value::integer(-32768),
     DataType::SmallInt},
    {"integer_max", "INTEGER", DataType::Integer, Value::integer(2147483647), Value::integer(2147483647),
     DataType::Integer},
    {"largeint_beyond_32_bits", "BIGINT", DataType::LargeInt, Value::integer(9000000000),
     Value::integer(9000000000), DataType::LargeInt},
    {"word_max", "INTEGER", DataType::Word, Value::integer(65535), Value::integer(65535), DataType::Integer},
    {"float_tenth", "DOUBLE PRECISION", DataType::Float, Value::real(0.1), Value::real(0.1), DataType::Float},
    {"float_extreme", "DOUBLE PRECISION", DataType::Float, Value::real(-1.7976931348623157e308),
     Value::real(-1.7976931348623157e308), DataType::Float},
    {"bcd_from_double", "NUMERIC(15,2)", DataType::Bcd, Value::real(1234567.89), Value::real(1234567.89),
     DataType::Bcd},
    {"bcd_from_decimal_text", "NUMERIC(15,2)", DataType::Bcd, Value::text("9999999999999.99"),
     Value::real(9999999999999.99), DataType::Bcd},
    {"bcd_whole_number_reads_as_double", "NUMERIC(15,2)", DataType::Bcd, Value::integer(12),
     Value::real(12.0), DataType::Bcd},
    {"currency_four_decimals", "NUMERIC(19,4)", DataType::Currency, Value::real(12.3456),
     Value::real(12.3456), DataType::Bcd},
    {"string_unicode", "VARCHAR(30)", DataType::String, Value::text("ñandú €"), Value::text("ñandú €"),
     DataType::String},
    {"string_empty_is_not_null", "VARCHAR(30)", DataType::String, Value::text(""), Value::text(""),
     DataType::String},
    {"string_from_integer", "VARCHAR(30)", DataType::String, Value::integer(5), Value::text("5"),
     DataType::String},
    {"memo_long_with_line_breaks", "TEXT", DataType::Memo, Value::text(LongMemo()), Value::text(LongMemo()),
     DataType::Memo},
    {"date", "DATE", DataType::Date, Value::date(At(2023, 12, 31)), Value::date(At(2023, 12, 31)),
     DataType::Date},
    {"date_before_epoch", "DATE", DataType::Date, Value::date(At(1899, 12, 29)),
     Value::date(At(1899, 12, 29)), DataType::Date},
    {"date_from_iso_text", "DATE", DataType::Date, Value::text("2024-02-29"), Value::date(At(2024, 2, 29)),
     DataType::Date},
    {"date_drops_time_of_day", "DATE", DataType::Date, Value::timestamp(At(2023, 3, 5, 14, 7, 9)),
     Value::date(At(2023, 3, 5)), DataType::Date},
    {"timestamp_milliseconds", "TIMESTAMP", DataType::DateTime,
     Value::timestamp(At(2023, 12, 31, 23, 59, 59, 999)), Value::timestamp(At(2023, 12, 31, 23, 59, 59, 999)),
     DataType::DateTime},
    {"timestamp_before_epoch", "TIMESTAMP", DataType::DateTime, Value::timestamp(At(1899, 12, 29, 6)),
     Value::timestamp(At(1899, 12, 29, 6)), DataType::DateTime},
    {"timestamp_from_date", "TIMESTAMP", DataType::DateTime, Value::date(At(2023, 3, 5)),
     Value::timestamp(At(2023, 3, 5)), DataType::DateTime},
    {"time_of_day", "TIME", DataType::Time, Value::timestamp(rtl::EncodeTime(18, 30, 15, 250)),
     Value::timestamp(rtl::EncodeTime(18, 30, 15, 250)), DataType::Time},
    {"boolean_true", "BOOLEAN", DataType::Boolean, Value::boolean(true), Value::boolean(true),
     DataType::Boolean},
    {"boolean_from_zero", "BOOLEAN", DataType::Boolean, Value::integer(0), Value::boolean(false),
     DataType::Boolean},
    {"blob_any_byte", "BYTEA", DataType::Blob, Value::blob({0, 255, 10, 13, 0, 92}),
     Value::blob({0, 255, 10, 13, 0, 92}), DataType::Blob},
    {"blob_empty_is_not_null", "BYTEA", DataType::Blob, Value::blob({}), Value::blob({}), DataType::Blob},
};

}  // namespace

class TypedValues : public DriverTest {};

TEST_P(TypedValues, ComeBackEqualAndAreFoundByEquality) {
  for (const auto& c : kRoundTrips) {
    // All cases share one test, so the label is what tells which of them failed.
    SCOPED_TRACE(c.label);
    // The column type changes from case to case, so the table is created again each time under the
    // same name.
    db_->execute(std::string("CREATE TABLE t (v ") + c.column + ")");
    auto insert = db_->prepare("INSERT INTO t (v) VALUES (:V)");
    insert->bind("V", c.type, c.in);
    EXPECT_EQ(insert->step(), dac::StepResult::Done);
    EXPECT_EQ(insert->rows_affected(), 1);

    auto select = db_->prepare("SELECT v FROM t WHERE v = :V");
    // The lower-case name must find :V, as parameter names are matched without regard to case.
    select->bind("v", c.type, c.in);
    // ASSERT and not EXPECT, because the reads below need a current row. It also shows that the
    // stored value equals the parameter inside the database, which for SQLite depends on both
    // being written in the same form.
    ASSERT_EQ(select->step(), dac::StepResult::Row);
    EXPECT_EQ(select->value(0), c.out);
    EXPECT_EQ(select->column(0).type, c.column_type);
    // Besides proving that just one row matched, stepping to the end finishes the read. SQLite
    // refuses to drop a table while a query on it is still active.
    EXPECT_EQ(select->step(), dac::StepResult::Done);
    db_->execute("DROP TABLE t");
  }
}

TEST_P(TypedValues, NullKeepsItsDeclaredType) {
  db_->execute(
      "CREATE TABLE t (id INTEGER, s VARCHAR(10), n SMALLINT, d DATE, ts TIMESTAMP, b BOOLEAN, x BYTEA, m "
      "NUMERIC(15,2))");
  auto insert = db_->prepare("INSERT INTO t VALUES (1, :S, :N, :D, :TS, :B, :X, :M)");
  // Each type matches its column. PostgreSQL checks parameter types even when the value is null,
  // so a null sent with an unrelated type could be refused.
  const std::pair<const char*, DataType> params[] = {
      {"S", DataType::String},  {"N", DataType::SmallInt}, {"D", DataType::Date}, {"TS", DataType::DateTime},
      {"B", DataType::Boolean}, {"X", DataType::Blob},     {"M", DataType::Bcd}};
  // Null is bound with a type like any other value. The type comes from the second argument, since
  // the value carries none.
  for (const auto& [name, type] : params) insert->bind(name, type, Value::null());
  insert->step();
  auto select = db_->prepare("SELECT s, n, d, ts, b, x, m FROM t");
  ASSERT_EQ(select->step(), dac::StepResult::Row);
  // The columns are read by position, and the name is used just to say which one failed.
  for (int i = 0; i < select->column_count(); ++i)
    EXPECT_TRUE(select->value(i).is_null()) << select->column(i).name;
}

TEST_P(TypedValues, NullParameterWorksWithIsNull) {
  db_->execute("CREATE TABLE t (v INTEGER, d DATE)");
  db_->execute("INSERT INTO t VALUES (1, '2023-01-01')");
  db_->execute("INSERT INTO t VALUES (2, '2023-06-30')");
  // The usual optional filter: a null parameter switches its condition off. Each name occurs
  // twice, and one bind must fill both places.
  auto st = db_->prepare("SELECT COUNT(*) FROM t WHERE (:P IS NULL OR v = :P) AND (:D IS NULL OR d <= :D)");
  // Row 2 is dated 2023-06-30. With P = 2 and no date it is counted; with D = 2023-03-01 added it
  // falls out and the count is 0. With that date alone row 1 remains, and with two nulls both rows
  // count.
  const struct {
    Value p, d;
    std::int64_t rows;
  } cases[] = {{Value::null(), Value::null(), 2},
               {Value::integer(2), Value::null(), 1},
               {Value::null(), Value::date(At(2023, 3, 1)), 1},
               {Value::integer(2), Value::date(At(2023, 3, 1)), 0}};
  for (const auto& c : cases) {
    // Both parameters are bound again on every pass, so no value from the previous case is left
    // over, and the statement runs again without being prepared anew.
    st->bind("P", DataType::Integer, c.p);
    st->bind("D", DataType::Date, c.d);
    ASSERT_EQ(st->step(), dac::StepResult::Row);
    EXPECT_EQ(st->value(0), Value::integer(c.rows)) << c.p.debug_string() << " / " << c.d.debug_string();
  }
}

TEST_P(TypedValues, FixedCharComesAsTheDatabaseKeepsIt) {
  db_->execute("CREATE TABLE t (c CHAR(8))");
  auto insert = db_->prepare("INSERT INTO t VALUES (:C)");
  insert->bind("C", DataType::FixedChar, Value::text("ADMIN"));
  insert->step();
  auto select = db_->prepare("SELECT c FROM t WHERE c = :C");
  // The filter value has 5 characters and the PostgreSQL column holds 8. They match because CHAR
  // comparison ignores trailing blanks, which requires the parameter to be sent as a CHAR and not
  // as text.
  select->bind("C", DataType::FixedChar, Value::text("ADMIN"));
  ASSERT_EQ(select->step(), dac::StepResult::Row);
  // PostgreSQL pads CHAR(n) with blanks; SQLite keeps what was written.
  EXPECT_EQ(select->value(0), Value::text(is_pg() ? "ADMIN   " : "ADMIN"));
  EXPECT_EQ(select->column(0).type, DataType::FixedChar);
  // The size is the declared length, not the 5 characters that were written.
  EXPECT_EQ(select->column(0).size, 8);
}

TEST_P(TypedValues, ValuesThatDoNotFitTheirTypeAreRefusedAtBind) {
  // Some values are out of range, such as 2147483648, one above the largest Integer. Others would
  // lose information, such as 1.5 as an Integer, or are not in the expected notation, such as a
  // decimal comma or a day-first date. 2023-02-30 has the right form but is no real day.
  const struct {
    DataType type;
    Value value;
  } refused[] = {
      {DataType::SmallInt, Value::integer(70000)},
      {DataType::Word, Value::integer(-1)},
      {DataType::Integer, Value::integer(2147483648LL)},
      {DataType::Integer, Value::text("12abc")},
      {DataType::Integer, Value::real(1.5)},
      {DataType::Date, Value::text("31/12/2023")},
      {DataType::DateTime, Value::text("2023-02-30 10:00")},
      {DataType::Bcd, Value::text("1,5")},
      {DataType::Float, Value::blob({1})},
      {DataType::Boolean, Value::text("maybe")},
  };
  // This statement is not stepped anywhere in the test, so the exceptions come from bind itself,
  // before the database sees a value.
  auto st = db_->prepare("SELECT :P");
  for (const auto& r : refused) {
    EXPECT_THROW(st->bind("P", r.type, r.value), rtl::EDatabaseError)
        << dac::DataTypeName(r.type) << " " << r.value.debug_string();
  }
}

TEST_P(TypedValues, ExpressionsHaveTheTypeOfTheirValues) {
  auto st = db_->prepare("SELECT COUNT(*) AS n, 'a' || 'b' AS s, CAST(1.5 AS DOUBLE PRECISION) AS f");
  ASSERT_EQ(st->step(), dac::StepResult::Row);
  // Columns are found by name without regard to case: N finds n, and F below finds f.
  EXPECT_EQ(st->value("N"), Value::integer(1));
  EXPECT_EQ(st->value("s"), Value::text("ab"));
  EXPECT_EQ(st->value("F"), Value::real(1.5));
  // These columns have no declaration to take a type from. A count is a 64-bit number, and text
  // without a declared length is reported as Memo.
  EXPECT_EQ(st->column(0).type, DataType::LargeInt);
  EXPECT_EQ(st->column(1).type, DataType::Memo);
  EXPECT_EQ(st->column(2).type, DataType::Float);
}

// Supplies the driver names that GetParam() returns in the fixture. A TEST_P suite without such a
// line has no parameter values and runs nothing.
INSTANTIATE_ON_BOTH_DRIVERS(TypedValues);

// Here the values reach the tables as SQL literals, so the driver's own formatting of parameters
// plays no part and just the reading side is tested.
class StoredText : public DriverTest {};

TEST_P(StoredText, DecimalsAndTimestampsWrittenBySqlReadExactly) {
  db_->execute("CREATE TABLE t (n NUMERIC(20,4), ts TIMESTAMP, d DATE)");
  // The third fractional digit of the seconds has to be rounded by the reader, because the text
  // goes in with four digits.
  db_->execute("INSERT INTO t VALUES ('123456789012.3456', '2023-12-31 23:59:59.9996', '2024-02-29')");
  db_->execute("INSERT INTO t VALUES ('0.1', '1899-12-29 06:00:00.001', '0001-01-01')");
  // The sort fixes which row comes first: 2024-02-29, then 0001-01-01. ISO dates sort the same as
  // text and as dates, so both databases agree.
  auto st = db_->prepare("SELECT n, ts, d FROM t ORDER BY d DESC");
  ASSERT_EQ(st->step(), dac::StepResult::Row);
  EXPECT_EQ(st->value(0), Value::real(123456789012.3456));
  EXPECT_EQ(st->value(1), Value::timestamp(At(2024, 1, 1))) << "rounds to the millisecond into the next day";
  EXPECT_EQ(st->value(2), Value::date(At(2024, 2, 29)));
  // Taken from the declaration NUMERIC(20,4), the same on both drivers.
  EXPECT_EQ(st->column(0).precision, 20);
  EXPECT_EQ(st->column(0).scale, 4);
  ASSERT_EQ(st->step(), dac::StepResult::Row);
  EXPECT_EQ(st->value(0), Value::real(0.1));
  // One millisecond past 06:00 on a day before the epoch, where the serial is negative and its
  // fraction still counts forward.
  EXPECT_EQ(st->value(1), Value::timestamp(At(1899, 12, 29, 6, 0, 0, 1)));
  EXPECT_EQ(st->value(2), Value::date(At(1, 1, 1)));
}

INSTANTIATE_ON_BOTH_DRIVERS(StoredText);
