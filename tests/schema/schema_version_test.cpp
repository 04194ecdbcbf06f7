// The schema's version: making an empty database, telling databases apart, upgrading step by step.
#include <gtest/gtest.h>

#include "dac/driver_fixture.h"
#include "platform/rtl/exceptions.h"
#include "schema/schema.h"
#include "schema/schema_version.h"

namespace {

using schema::DatabaseState;

class SchemaVersion : public DriverTest {
 protected:
  bool has(const std::string& table) {
    try {
      db_->prepare("SELECT 1 FROM " + table + " WHERE 1 = 0")->step();
      return true;
    } catch (const rtl::EDatabaseError&) {
      if (db_->in_transaction()) db_->rollback();
      return false;
    }
  }
  // Every group's tables, as a server from before the version made them (sessions on first use).
  void MakeUnversioned(bool with_sessions) {
    schema::Create(*db_, "general");
    schema::Create(*db_, "business");
    if (with_sessions) schema::Create(*db_, "sessions");
  }
};

TEST_P(SchemaVersion, InitialiseMakesEveryTableAtTheCurrentVersion) {
  EXPECT_EQ(schema::Inspect(*db_).state, DatabaseState::Empty);
  schema::Initialise(*db_);
  const auto found = schema::Inspect(*db_);
  EXPECT_EQ(found.state, DatabaseState::Versioned);
  EXPECT_EQ(found.version, schema::CurrentVersion());
  for (const char* table : {"GN_RGPRO", "BP_EJLIQ", "SV_CONEX", "SV_SESIO"}) EXPECT_TRUE(has(table)) << table;
}

TEST_P(SchemaVersion, TellsForeignUnversionedAndVersionedDatabasesApart) {
  db_->execute("CREATE TABLE clientes (id INTEGER)");
  EXPECT_EQ(schema::Inspect(*db_).state, DatabaseState::Foreign);
  db_->execute("DROP TABLE clientes");
  MakeUnversioned(/*with_sessions=*/false);
  EXPECT_EQ(schema::Inspect(*db_).state, DatabaseState::Unversioned);
}

TEST_P(SchemaVersion, InitialiseTouchesNoDatabaseThatHasTables) {
  db_->execute("CREATE TABLE clientes (id INTEGER)");
  EXPECT_THROW(schema::Initialise(*db_), rtl::EDatabaseError);
  EXPECT_FALSE(has("SV_ESQUE"));
  EXPECT_FALSE(has("GN_RGPRO"));
  EXPECT_TRUE(has("clientes"));
}

TEST_P(SchemaVersion, UpgradeRefusesWhatItCannotUpgradeAndWritesNothing) {
  EXPECT_THROW(schema::Upgrade(*db_), rtl::EDatabaseError);  // empty
  EXPECT_FALSE(has("SV_ESQUE"));
  db_->execute("CREATE TABLE clientes (id INTEGER)");
  EXPECT_THROW(schema::Upgrade(*db_), rtl::EDatabaseError);  // another application's
  EXPECT_FALSE(has("SV_ESQUE"));
  db_->execute("DROP TABLE clientes");
  schema::Initialise(*db_);
  db_->execute("UPDATE SV_ESQUE SET NUM_VERS = NUM_VERS + 1");  // made by a newer program
  EXPECT_THROW(schema::Upgrade(*db_), rtl::EDatabaseError);
  EXPECT_EQ(schema::Inspect(*db_).version, schema::CurrentVersion() + 1);
}

TEST_P(SchemaVersion, UpgradeAdoptsADatabaseFromBeforeTheVersionKeepingItsRows) {
  MakeUnversioned(/*with_sessions=*/false);
  db_->execute("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('ZInsCalc', 'Insignias')");
  EXPECT_EQ(schema::Upgrade(*db_), 0);
  EXPECT_EQ(schema::Inspect(*db_).version, schema::CurrentVersion());
  EXPECT_TRUE(has("SV_CONEX"));
  EXPECT_EQ(count("GN_PROGR"), 1);
  EXPECT_EQ(schema::Upgrade(*db_), schema::CurrentVersion());  // nothing left to do
}

// Steps of a test's own show the mechanism whatever the embedded steps are today.
TEST_P(SchemaVersion, UpgradeRunsEachStepWithItsVersionAndStopsWholeAtAFailingOne) {
  const schema::UpgradeSteps two{{2, "CREATE TABLE ZZ_DOS (A INTEGER)"}};
  const schema::UpgradeSteps three{{2, "CREATE TABLE ZZ_DOS (A INTEGER)"},
                                   {3, "CREATE TABLE ZZ_TRES (A INTEGER); INSERT INTO ZZ_NADA VALUES (1)"}};
  schema::Initialise(*db_, {});
  EXPECT_EQ(schema::Upgrade(*db_, two), 1);
  EXPECT_EQ(schema::Inspect(*db_).version, 2);
  EXPECT_TRUE(has("ZZ_DOS"));

  EXPECT_THROW(schema::Upgrade(*db_, three), rtl::EDatabaseError);
  EXPECT_EQ(schema::Inspect(*db_).version, 2);
  EXPECT_FALSE(has("ZZ_TRES"));
}

TEST_P(SchemaVersion, InitialiseRunsTheStepsAfterTheGroups) {
  schema::Initialise(*db_, {{2, "ALTER TABLE GN_PROGR ADD COLUMN ZZ_NUEV INTEGER"}});
  EXPECT_EQ(schema::Inspect(*db_).version, 2);
  EXPECT_EQ(scalar("SELECT COUNT(ZZ_NUEV) FROM GN_PROGR").as_integer(), 0);
}

TEST(SchemaSteps, BothDialectsHaveTheSameStepsWithoutAGap) {
  const auto sqlite = schema::EmbeddedSteps("SQLITE");
  const auto postgresql = schema::EmbeddedSteps("PG");
  ASSERT_EQ(sqlite.size(), postgresql.size());
  for (std::size_t i = 0; i < sqlite.size(); ++i) {
    EXPECT_EQ(sqlite[i].version, static_cast<int>(i) + 2);
    EXPECT_EQ(postgresql[i].version, sqlite[i].version);
  }
  EXPECT_EQ(schema::CurrentVersion(), 1 + static_cast<int>(sqlite.size()));
}

INSTANTIATE_ON_BOTH_DRIVERS(SchemaVersion);

}  // namespace
