// Creating the general tables from the embedded schema on both databases.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "dac/driver_fixture.h"
#include "platform/rtl/exceptions.h"
#include "schema/schema.h"

namespace {

// Column names of a table in their declared order, upper case.
std::vector<std::string> Columns(dac::Connection& db, const std::string& table) {
  // The condition is false for every row, so the query describes the table's columns without
  // fetching data, even when the table is empty.
  auto st = db.prepare("SELECT * FROM " + table + " WHERE 1 = 0");
  st->step();
  std::vector<std::string> names;
  // PostgreSQL folds unquoted names to lower case; upper-casing them lets one expected list serve
  // both databases.
  for (int i = 0; i < st->column_count(); ++i) names.push_back(dac::UpperAscii(st->column(i).name));
  return names;
}

std::string FileText(const std::string& relative) {
  // Binary mode keeps line endings as stored, since the text is later compared byte for byte.
  std::ifstream in(std::string(INSIGNIAS_SOURCE_DIR) + "/schema/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

class SchemaGeneral : public DriverTest {};

TEST_P(SchemaGeneral, CreatesEveryGeneralTableWithItsColumnsInOrder) {
  schema::Create(*db_, "general");
  using Names = std::vector<std::string>;
  // Whole lists are compared, so a missing, extra or moved column fails the test.
  EXPECT_EQ(Columns(*db_, "GN_DLOGE"),
            (Names{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG",
                   "FEC_PROC", "RMT_ERRO", "RMT_THRD", "TXT_ERRO"}));
  EXPECT_EQ(Columns(*db_, "GN_CORMT"), (Names{"COD_EMPR", "NOM_TABL", "RMT_MAXI"}));
  EXPECT_EQ(Columns(*db_, "GN_PROGR"), (Names{"COD_PROG", "NOM_PROG"}));
  EXPECT_EQ(Columns(*db_, "GN_DLOGF"), (Names{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "RMT_LOGP",
                                              "COD_USUA", "COD_PROG", "FEC_PROC", "RMT_FLAG", "TXT_FLAG"}));
  EXPECT_EQ(Columns(*db_, "GN_LOGPR"),
            (Names{"COD_EMPR", "RMT_LOGP", "COD_USUA", "COD_PROG", "FEC_INIC", "FEC_FINA", "NUM_ERRO"}));
  EXPECT_EQ(Columns(*db_, "GN_RGPRO"),
            (Names{"RMT_IPRO", "COD_EMPR", "COD_EMPL", "NOM_EMPL", "NRO_REGI", "COD_USUA", "COD_PROG",
                   "RES_RGPR", "DES_RGPR", "FEC_RGPR", "NUM_RGPR"}));
}

TEST_P(SchemaGeneral, DatabaseNumbersLogEntriesLeftWithoutNumber) {
  schema::Create(*db_, "general");
  // RMT_ERRO is left out of the column list on purpose, so the number must come from the database.
  const std::string insert =
      "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
      "RMT_THRD, TXT_ERRO) VALUES ('U', '2024-01-02 03:04:05', 'A', 1, 7, 'U', 'P', '2024-01-02', 0, 'x')";
  db_->execute(insert);
  db_->execute(insert);  // the same identity twice: the entry number tells the rows apart
  auto st = db_->prepare("SELECT RMT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO");
  std::vector<std::int64_t> numbers;
  while (st->step() == dac::StepResult::Row) numbers.push_back(st->value(0).as_integer());
  ASSERT_EQ(numbers.size(), 2u);
  // Only a start at 1 or above and a strict increase are required: 1 and 2 pass, and so do 5 and
  // 9, because gaps are allowed.
  EXPECT_GE(numbers[0], 1);
  EXPECT_GT(numbers[1], numbers[0]);
}

TEST_P(SchemaGeneral, IsAllOrNothing) {
  db_->execute("CREATE TABLE GN_RGPRO (X INTEGER)");  // the last table of the group is in the way
  EXPECT_THROW(schema::Create(*db_, "general"), rtl::EDatabaseError);
  // Create must leave no transaction open after failing, so the query below runs on its own and
  // sees only what was really kept.
  EXPECT_FALSE(db_->in_transaction());
  EXPECT_THROW(db_->execute("SELECT COUNT(*) FROM GN_PROGR"), rtl::EDatabaseError)
      << "tables made before the failure are gone";
}

TEST_P(SchemaGeneral, RunsInsideTheCallersTransaction) {
  // With a transaction already open, Create must neither commit nor end it; that decision stays
  // with the caller.
  db_->begin();
  schema::Create(*db_, "general");
  EXPECT_TRUE(db_->in_transaction());
  db_->rollback();
  // Had Create committed on its own, the table would have outlived the rollback and this query
  // would succeed.
  EXPECT_THROW(db_->execute("SELECT COUNT(*) FROM GN_PROGR"), rtl::EDatabaseError);
}

TEST_P(SchemaGeneral, UnknownGroupIsAClearError) {
  // Caught by hand rather than with EXPECT_THROW, because the message must also name the group
  // that was asked for.
  try {
    schema::Create(*db_, "nonexistent");
    FAIL() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("nonexistent"), std::string::npos) << e.what();
  }
}

INSTANTIATE_ON_BOTH_DRIVERS(SchemaGeneral);

TEST(SchemaText, IsTheFileAsWrittenForEachDialect) {
  // The dialect name is not the folder name: "pg" reads from postgresql. This call passes it in
  // lower case and Groups below in upper case, so both spellings must work.
  EXPECT_EQ(schema::Text("SQLITE", "general"), FileText("sqlite/general.sql"));
  EXPECT_EQ(schema::Text("pg", "general"), FileText("postgresql/general.sql"));
  const auto groups = schema::Groups("PG");
  EXPECT_NE(std::find(groups.begin(), groups.end(), "general"), groups.end());
  // A dialect without a schema raises the same exception type as an unknown group, instead of
  // returning empty text.
  EXPECT_THROW(schema::Text("MSSQL", "general"), rtl::EDatabaseError);
}
