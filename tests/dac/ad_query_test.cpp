// The query component: parameters read from the text and bound by name, Open and ExecSQL on
// both drivers, the map rules, one statement per text, and clear errors from the connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dac/ad_fixture.h"
#include "platform/data/field.h"
#include "platform/ole/variant.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

using data::TFieldType;
using ole::Variant;
using ::testing::HasSubstr;

namespace {

// Gives the message of what was raised; if nothing was, the fixed text makes the substring check
// fail with a readable reason.
std::string What(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// Keeps the order and spelling the query holds, so comparing the lists checks both.
std::vector<rtl::String> ParamNames(const dac::TADQuery& query) {
  std::vector<rtl::String> names;
  for (int i = 0; i < query.Params().Count(); ++i) names.push_back(query.Params()[i].Name());
  return names;
}

// Each pair maps a column's own type to the field type wanted: exact numbers become floats, time
// stamps become date-times and wide strings become plain strings.
const std::vector<dac::TADMapRule> kLibraryRules = {
    {data::ftBCD, data::ftFloat},
    {data::ftFMTBcd, data::ftFloat},
    {data::ftTimeStamp, data::ftDateTime},
    {data::ftWideString, data::ftString},
};

}  // namespace

// A statement and the parameters expected from it, in order of first appearance.
struct ParamCase {
  const char16_t* sql;
  std::vector<rtl::String> names;
};

// Names are matched without regard to case and keep their first spelling, so :A and :a are one
// parameter while :b stays lower case. Colons in literals, quoted names and comments don't count,
// nor does the double colon of a PostgreSQL cast.
TEST(AdQueryParams, ReadFromTheTextOncePerNameOutsideLiteralsAndComments) {
  const ParamCase cases[] = {
      {u"SELECT * FROM T WHERE A = :A AND B = :b OR C = :a", {u"A", u"b"}},
      {u"SELECT ':X', \"Y:Z\" FROM T WHERE Y = :Y -- :W", {u"Y"}},
      {u"SELECT a::text, :P FROM t /* :Q */", {u"P"}},
      {u"SELECT 1", {}},
  };
  for (const auto& c : cases) {
    dac::TADQuery query;
    query.SQL().Add(c.sql);
    EXPECT_EQ(ParamNames(query), c.names) << rtl::ToUtf8(c.sql);
    for (int i = 0; i < query.Params().Count(); ++i) EXPECT_EQ(query.Params()[i].ParamType(), data::ptInput);
  }
}

TEST(AdQueryParams, ChangingTheTextKeepsSameNamedParametersAndClosesTheQuery) {
  dac::TADQuery query;
  query.SQL().Add(u"SELECT * FROM T WHERE A = :P_A");
  query.ParamByName(u"p_a").SetAsSmallInt(5);
  // Adding a line reads the parameters again. P_A must keep its type and its value 5, while P_B
  // starts out null with no type.
  query.SQL().Add(u"  AND B = :P_B");
  ASSERT_EQ(ParamNames(query), (std::vector<rtl::String>{u"P_A", u"P_B"}));
  EXPECT_EQ(query.ParamByName(u"P_A").DataType(), data::ftSmallint);
  EXPECT_EQ(query.ParamByName(u"P_A").AsInteger(), 5);
  EXPECT_TRUE(query.ParamByName(u"P_B").IsNull());
  EXPECT_EQ(query.ParamByName(u"P_B").DataType(), data::ftUnknown);

  // Clearing the text leaves no parameters, so P_A is gone for good, and the new text brings back
  // only P_B.
  query.SQL().Clear();
  query.SQL().Add(u"SELECT 1 FROM T WHERE B = :P_B");
  EXPECT_EQ(ParamNames(query), (std::vector<rtl::String>{u"P_B"}));
  EXPECT_THAT(What([&] { query.ParamByName(u"P_A"); }), HasSubstr("Parameter 'P_A' not found"));
}

class AdQuery : public AdTest {
 protected:
  void SetUp() override {
    AdTest::SetUp();
    // One column for each kind of value the tests bind or map; all are nullable, so a test fills
    // only the ones it needs.
    db_->execute(
        "CREATE TABLE vals (id INTEGER, s VARCHAR(20), n INTEGER, b BIGINT, f DOUBLE PRECISION, d DATE, "
        "ts TIMESTAMP, bo BOOLEAN, m TEXT, c NUMERIC(15,2))");
  }
};

// A value bound under a declared type, and what reading the column should give. The two can differ
// in type, as a SmallInt comes back as an Integer.
struct BindCase {
  const char16_t* column;
  TFieldType declared;
  Variant value;
  Variant expected;  // as read back
};

// Each case inserts one value by parameter into its own row and reads it back through a second
// query, so both binding and field conversion are checked.
TEST_P(AdQuery, ParametersOfEachTypeRoundTripIncludingNull) {
  // The 250 milliseconds are there to catch a driver that rounds time stamps to whole seconds.
  const rtl::TDateTime stamp = rtl::EncodeDate(2023, 12, 31) + rtl::EncodeTime(23, 59, 58, 250);
  // The quoted text would break a statement built by joining strings, and 9000000000 doesn't fit
  // in 32 bits. Currency holds ten-thousandths, so 12345600 stands for 1234.56, which the map
  // rules return as a float.
  const BindCase cases[] = {
      {u"S", data::ftString, Variant(u"Ñandú 'x'); --"), Variant(u"Ñandú 'x'); --")},
      {u"S", data::ftString, Variant::Null(), Variant::Null()},
      {u"N", data::ftInteger, Variant(42), Variant(42)},
      {u"N", data::ftSmallint, Variant(rtl::SmallInt(-7)), Variant(-7)},
      {u"N", data::ftUnknown, Variant(17), Variant(17)},
      {u"N", data::ftInteger, Variant::Null(), Variant::Null()},
      {u"B", data::ftLargeint, Variant(rtl::Int64(9000000000)), Variant(rtl::Int64(9000000000))},
      {u"F", data::ftFloat, Variant(1.25), Variant(1.25)},
      {u"D", data::ftDate, ole::VarFromDateTime(rtl::EncodeDate(2023, 12, 31)),
       ole::VarFromDateTime(rtl::EncodeDate(2023, 12, 31))},
      {u"TS", data::ftDateTime, ole::VarFromDateTime(stamp), ole::VarFromDateTime(stamp)},
      {u"TS", data::ftDateTime, Variant::Null(), Variant::Null()},
      {u"BO", data::ftBoolean, Variant(true), Variant(true)},
      {u"M", data::ftMemo, Variant(rtl::String(3000, u'x')), Variant(rtl::String(3000, u'x'))},
      {u"C", data::ftCurrency, Variant(rtl::Currency{12345600}), Variant(1234.56)},
  };
  // Without these rules the NUMERIC and TIMESTAMP columns would give BCD and time stamp fields
  // instead of the float and date-time values expected.
  connection_.FormatOptions().MapRules = kLibraryRules;
  int id = 0;
  for (const auto& c : cases) {
    // The text is cut to 30 characters so the 3000-character memo doesn't flood a failure message.
    SCOPED_TRACE(rtl::ToUtf8(c.column) + " " + rtl::ToUtf8(ole::VarToStr(c.value)).substr(0, 30));
    ++id;
    auto insert = Query({u"INSERT INTO vals (id, ", c.column, u") VALUES (:ID, :V)"});
    insert->ParamByName(u"ID").SetAsInteger(id);
    // The type is declared before the value, so a null still reaches the driver with a type.
    insert->ParamByName(u"V").SetDataType(c.declared);
    insert->ParamByName(u"V").SetValue(c.value);
    insert->ExecSQL();
    EXPECT_EQ(insert->RowsAffected(), 1);

    auto select = Query({u"SELECT ", c.column, u" FROM vals WHERE id = :ID"});
    select->ParamByName(u"ID").SetAsInteger(id);
    select->Open();
    ASSERT_EQ(select->RecordCount(), 1);
    const Variant got = select->Fields()[0]->Value();
    // Nulls are compared by this test alone; the value comparison below runs only for the others.
    EXPECT_EQ(got.IsNull(), c.expected.IsNull());
    if (!c.expected.IsNull()) {
      EXPECT_TRUE(got == c.expected) << rtl::ToUtf8(ole::VarToStr(got));
    }
  }
}

// One parameter stands in three places and is bound once by name. With null, the first half of the
// condition selects row 2; with "a", the second half selects row 1. The type is set explicitly
// because a null value carries none.
TEST_P(AdQuery, NullParameterWorksInIsNullTests) {
  db_->execute("INSERT INTO vals (id, s) VALUES (1, 'a')");
  db_->execute("INSERT INTO vals (id, s) VALUES (2, NULL)");
  auto query = Query({u"SELECT id FROM vals WHERE (:S IS NULL AND s IS NULL) OR s = :S"});
  query->ParamByName(u"S").SetDataType(data::ftString);
  query->ParamByName(u"S").SetValue(Variant::Null());
  query->Open();
  ASSERT_EQ(query->RecordCount(), 1);
  EXPECT_EQ(query->FieldByName(u"id")->AsInteger(), 2);

  query->Close();
  query->ParamByName(u"S").SetAsString(u"a");
  query->Open();
  ASSERT_EQ(query->RecordCount(), 1);
  EXPECT_EQ(query->FieldByName(u"ID")->AsInteger(), 1);
}

// The rows hold n from 10 to 50. A minimum of 20 leaves four, starting at id 2 and ending at id 5;
// after closing, a minimum of 50 leaves one, so the new value is really bound again.
TEST_P(AdQuery, OpenReadsEveryRowAndReopensWithNewValues) {
  for (int i = 1; i <= 5; ++i)
    db_->execute("INSERT INTO vals (id, n) VALUES (" + std::to_string(i) + ", " + std::to_string(i * 10) +
                 ")");
  auto query = Query({u"SELECT id, n", u"FROM vals", u"WHERE n >= :P_MIN", u"ORDER BY id"});
  query->ParamByName(u"P_MIN").SetAsInteger(20);
  query->Open();
  EXPECT_EQ(query->RecordCount(), 4);
  EXPECT_EQ(query->FieldByName(u"N")->AsInteger(), 20);
  query->Last();
  EXPECT_EQ(query->FieldByName(u"ID")->AsInteger(), 5);

  query->Close();
  query->ParamByName(u"P_MIN").SetAsInteger(50);
  query->Open();
  EXPECT_EQ(query->RecordCount(), 1);
}

// Ids 1 and 2 are set to 9 and id 3 stays 0, so two rows are counted and the sum is 18.
TEST_P(AdQuery, ExecSqlCountsTheRowsItChanged) {
  for (int i = 1; i <= 3; ++i) db_->execute("INSERT INTO vals (id, n) VALUES (" + std::to_string(i) + ", 0)");
  auto update = Query({u"UPDATE vals SET n = :N WHERE id <= :ID"});
  update->ParamByName(u"N").SetAsInteger(9);
  update->ParamByName(u"ID").SetAsInteger(2);
  update->ExecSQL();
  EXPECT_EQ(update->RowsAffected(), 2);
  EXPECT_EQ(scalar("SELECT SUM(n) FROM vals").as_integer(), 18);
}

// PostgreSQL folds unquoted names to lower case, so the mixed case expected here has to come from
// the statement's text. Looking a field up still ignores case.
TEST_P(AdQuery, FieldNamesTakeTheSpellingOfTheStatement) {
  db_->execute("INSERT INTO vals (id, n) VALUES (1, 2)");
  auto query = Query({u"SELECT COUNT(*) AS Conteo, MAX(n) AS Cod_Empr FROM vals"});
  query->Open();
  EXPECT_EQ(query->Fields()[0]->FieldName(), u"Conteo");
  EXPECT_EQ(query->Fields()[1]->FieldName(), u"Cod_Empr");
  EXPECT_EQ(query->FieldByName(u"CONTEO")->AsInteger(), 1);
}

// A column declaration and the field type and size it should give, with the library's rules or
// without any.
struct MapCase {
  const char* declaration;
  bool withRules;
  TFieldType expected;
  int size;
};

// NUMERIC(15,2) gives a BCD field and NUMERIC without a precision an FMTBcd one; the rules turn
// both into floats. A string keeps its size of 10 when its type is mapped, and INTEGER and DATE,
// which no rule mentions, stay as they are.
TEST_P(AdQuery, MapRulesTurnColumnTypesIntoFieldTypes) {
  const MapCase cases[] = {
      {"NUMERIC(15,2)", false, data::ftBCD, 0},       {"NUMERIC(15,2)", true, data::ftFloat, 0},
      {"NUMERIC", false, data::ftFMTBcd, 0},          {"NUMERIC", true, data::ftFloat, 0},
      {"TIMESTAMP", false, data::ftTimeStamp, 0},     {"TIMESTAMP", true, data::ftDateTime, 0},
      {"VARCHAR(10)", false, data::ftWideString, 10}, {"VARCHAR(10)", true, data::ftString, 10},
      {"INTEGER", true, data::ftInteger, 0},          {"DATE", true, data::ftDate, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.declaration) + (c.withRules ? " with rules" : ""));
    // A new table for each case, m1, m2 and so on, because the column type differs every time.
    const std::string table = "m" + std::to_string(++n);
    db_->execute("CREATE TABLE " + table + " (x " + c.declaration + ")");
    // Assigned in every case, even when empty, so the rules of the case before don't carry over.
    connection_.FormatOptions().MapRules = c.withRules ? kLibraryRules : std::vector<dac::TADMapRule>{};
    dac::TADQuery query;
    query.SetConnection(&connection_);
    // Field types are known from the statement alone, so the query needs no rows.
    query.SQL().Add(rtl::FromUtf8("SELECT x FROM " + table + " WHERE 1 = 0"));
    query.Open();
    EXPECT_EQ(query.FieldByName(u"X")->DataType(), c.expected);
    EXPECT_EQ(query.FieldByName(u"X")->Size(), c.size);
  }
}

// With OwnMapRules set, the query's own empty list applies and the column stays BCD. Once it is
// cleared the connection's rules apply at the next Open, and the value itself becomes a double,
// not just the declared type.
TEST_P(AdQuery, QueryWithOwnRulesIgnoresTheConnections) {
  db_->execute("INSERT INTO vals (id, c) VALUES (1, 12.5)");
  connection_.FormatOptions().MapRules = kLibraryRules;
  auto query = Query({u"SELECT c FROM vals"});
  query->FormatOptions().OwnMapRules = true;
  query->Open();
  EXPECT_EQ(query->FieldByName(u"C")->DataType(), data::ftBCD);
  query->Close();
  query->FormatOptions().OwnMapRules = false;
  query->Open();
  EXPECT_EQ(query->FieldByName(u"C")->DataType(), data::ftFloat);
  EXPECT_EQ(ole::VarType(query->FieldByName(u"C")->Value()), ole::varDouble);
  EXPECT_DOUBLE_EQ(query->FieldByName(u"C")->AsFloat(), 12.5);
}

// The text is refused as a whole: even the valid first insert must not run. The count also fails
// if the table has been dropped.
TEST_P(AdQuery, SecondStatementInOneTextIsRefusedAndNothingRuns) {
  for (const char16_t* sql : {u"INSERT INTO vals (id) VALUES (1); INSERT INTO vals (id) VALUES (2)",
                              u"INSERT INTO vals (id) VALUES (1); DROP TABLE vals"}) {
    auto query = Query({sql});
    EXPECT_THROW(query->ExecSQL(), rtl::EDatabaseError) << rtl::ToUtf8(sql);
    EXPECT_EQ(count("vals"), 0);
  }
}

// Edit and Delete are refused at the call itself, before any change is made, and ApplyUpdates
// raises instead of reporting zero errors.
TEST_P(AdQuery, RowsAreReadOnlyWithoutCachedUpdates) {
  db_->execute("INSERT INTO vals (id) VALUES (1)");
  auto query = Query({u"SELECT id FROM vals"});
  query->Open();
  EXPECT_THAT(What([&] { query->Edit(); }), HasSubstr("Cannot modify a read-only dataset"));
  EXPECT_THAT(What([&] { query->Delete(); }), HasSubstr("Cannot modify a read-only dataset"));
  EXPECT_THAT(What([&] { query->ApplyUpdates(0); }), HasSubstr("Cached updates are not enabled"));
}

// The message points to ExecSQL, the call meant for statements without a result. A text of blanks
// counts as no text.
TEST_P(AdQuery, OpeningAStatementWithoutRowsIsAnError) {
  auto query = Query({u"DELETE FROM vals"});
  EXPECT_THAT(What([&] { query->Open(); }), HasSubstr("ExecSQL"));
  EXPECT_FALSE(query->Active());
  EXPECT_THAT(What([&] { Query({u"  "})->ExecSQL(); }), HasSubstr("no SQL text"));
}

// What only one of the drivers has: a server connection that can drop, a file that can be locked.
class AdQueryPg : public AdQuery {};
// Kept apart from AdQuery so that its tests run with one driver only.
class AdQuerySqlite : public AdQuery {};

// The query first learns the process id of its own server session, and db_ then ends that session
// from outside. The component still believes it is connected, so the next Open is what discovers
// the loss.
TEST_P(AdQueryPg, DroppedConnectionIsAClearError) {
  auto pid = Query({u"SELECT pg_backend_pid() AS PID"});
  pid->Open();
  // The second argument makes PostgreSQL wait up to 5000 milliseconds for the process to end, so
  // the query below can't run before it is gone.
  auto kill = db_->prepare("SELECT pg_terminate_backend(:PID, 5000)");
  kill->bind("PID", dac::DataType::Integer, dac::Value::integer(pid->FieldByName(u"PID")->AsInteger()));
  ASSERT_EQ(kill->step(), dac::StepResult::Row);

  auto query = Query({u"SELECT id FROM vals"});
  EXPECT_THAT(What([&] { query->Open(); }), HasSubstr("Connection to the database was lost"));
  EXPECT_FALSE(query->Active());
}

TEST_P(AdQuerySqlite, LockedDatabaseIsAClearError) {
  // Set before the first statement opens the connection, and short so the test doesn't wait long
  // for a lock that won't be released.
  connection_.Params().Add(u"BusyTimeout=100");
  // An immediate transaction takes SQLite's write lock at once, and it is held until the commit
  // below.
  db_->begin(dac::TxMode::Immediate);
  db_->execute("INSERT INTO vals (id) VALUES (1)");
  auto insert = Query({u"INSERT INTO vals (id) VALUES (:ID)"});
  insert->ParamByName(u"ID").SetAsInteger(2);
  EXPECT_THAT(What([&] { insert->ExecSQL(); }), HasSubstr("database is locked"));
  db_->commit();
  // The same query object is run again with its parameter still bound; the failure must not have
  // spoiled it. The two rows are the one from db_ and this one.
  insert->ExecSQL();
  EXPECT_EQ(count("vals"), 2);
}

INSTANTIATE_ON_BOTH_DRIVERS(AdQuery);
// These suites name their single driver directly, where the macro would run them on both.
INSTANTIATE_TEST_SUITE_P(Driver, AdQueryPg, ::testing::Values("PG"), DriverName);
INSTANTIATE_TEST_SUITE_P(Driver, AdQuerySqlite, ::testing::Values("SQLITE"), DriverName);
