// The server serves only a database initialised for it: anything else is refused before a row
// is written, with what to do; --init and --upgrade are the only ways tables appear.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/datasnap/class_registry.h"
#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "schema/schema.h"
#include "schema/schema_version.h"
#include "server/class_ids.h"
#include "server_fixture.h"
#include "support/file_text.h"
#include "support/pg_cluster.h"

namespace server_test {
namespace {

class ServerSchema : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_.emplace(GetParam(), /*with_fixture=*/false);
    log_ = (std::filesystem::temp_directory_path() /
            ("insignias-schema-" + std::to_string(::getpid()) + "-" + GetParam() + ".log"))
               .string();
    std::filesystem::remove(log_);
  }
  void TearDown() override { std::filesystem::remove(log_); }

  // What the database holds: its table names (and on SQLite the file's bytes).
  std::string Snapshot() const {
    const bool pg = db_->is_pg();
    if (!pg && !std::filesystem::exists(db_->target())) return "<no file>";
    std::string out = pg ? "" : test_support::ReadFile(db_->target()) + "|";
    auto connection = db_->Open();
    auto st = connection->prepare(pg ? "SELECT table_name FROM information_schema.tables WHERE table_schema "
                                       "= current_schema() ORDER BY 1"
                                     : "SELECT name FROM sqlite_master ORDER BY 1");
    while (st->step() == dac::StepResult::Row) out += st->value(0).as_text() + ",";
    return out;
  }
  // Runs the program on the database; its standard error in *errors.
  int Program(std::vector<std::string> args, std::string* errors) {
    args.insert(args.end(), {"--database", db_->target()});
    const int status = ServerProcess::Run(args, nullptr, log_);
    *errors = test_support::ReadFile(log_);
    return status;
  }
  int Serve(std::string* errors) { return Program({"--listen", "127.0.0.1:0"}, errors); }

  std::optional<TestDatabase> db_;
  std::string log_;
};

struct Refused {
  const char* name;
  void (*make)(dac::Connection&);
  const char* says;  // what the message tells to do
};

const Refused kRefused[] = {
    {"empty", [](dac::Connection&) {}, "--init"},
    {"another application's", [](dac::Connection& db) { db.execute("CREATE TABLE clientes (id INTEGER)"); },
     "no es de la liquidación de insignias"},
    {"from before the version",
     [](dac::Connection& db) {
       schema::Create(db, "general");
       schema::Create(db, "business");
     },
     "--upgrade"},
    {"newer",
     [](dac::Connection& db) {
       schema::Initialise(db);
       db.execute("UPDATE SV_ESQUE SET NUM_VERS = NUM_VERS + 1");
     },
     "más nueva"},
};

TEST_P(ServerSchema, ServingRefusesEveryDatabaseNotAtItsVersionAndWritesNothing) {
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    db_.emplace(GetParam(), false);
    c.make(*db_->Open());
    const auto before = Snapshot();
    std::string errors;
    EXPECT_NE(Serve(&errors), 0);
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_P(ServerSchema, InitMakesAnEmptyDatabaseServableAndRefusesOneWithTables) {
  std::string errors;
  ASSERT_EQ(Program({"--init"}, &errors), 0) << errors;
  auto served = ServerProcess::Serving(db_->target());
  served.reset();
  const auto before = Snapshot();
  EXPECT_NE(Program({"--init"}, &errors), 0);
  EXPECT_NE(errors.find("ya tiene tablas"), std::string::npos) << errors;
  EXPECT_EQ(Snapshot(), before);
}

TEST_P(ServerSchema, UpgradeBringsADatabaseFromBeforeTheVersionToServing) {
  {
    auto db = db_->Open();
    schema::Create(*db, "general");
    schema::Create(*db, "business");
  }
  std::string errors;
  ASSERT_EQ(Program({"--upgrade"}, &errors), 0) << errors;
  EXPECT_EQ(db_->Scalar("SELECT NUM_VERS FROM SV_ESQUE"), schema::CurrentVersion());
  EXPECT_NO_THROW(ServerProcess::Serving(db_->target()));
}

INSTANTIATE_TEST_SUITE_P(Drivers, ServerSchema, ::testing::Values("SQLITE", "PG"),
                         [](const auto& info) { return info.param; });

// A PostgreSQL database whose UPPER changes only ASCII letters is not initialised; one made
// before that was checked (here through the upgrade) still serves, and the log says what to do.
TEST(ServerLetterCase, ADatabaseOfCharacterTypeCIsNotInitialisedAndServesWithAWarning) {
  test_support::PgDatabase database("C");
  const auto log =
      (std::filesystem::temp_directory_path() / ("insignias-ctype-" + std::to_string(::getpid()) + ".log"))
          .string();
  EXPECT_NE(ServerProcess::Run({"--init", "--database", database.uri()}, nullptr, log), 0);
  const auto refusal = test_support::ReadFile(log);
  EXPECT_NE(refusal.find("No se inicializa: la base de datos cambia a mayúsculas solo las letras ASCII"),
            std::string::npos)
      << refusal;
  EXPECT_EQ(schema::Inspect(*database.open()).state, schema::DatabaseState::Empty);

  {
    auto db = database.open();
    schema::Create(*db, "general");
    schema::Create(*db, "business");
    schema::Upgrade(*db);
  }
  ServerProcess::Serving(database.uri(), log).reset();
  const auto served = test_support::ReadFile(log);
  std::filesystem::remove(log);
  EXPECT_NE(served.find("aviso: la base de datos cambia a mayúsculas solo las letras ASCII"),
            std::string::npos)
      << served;
  EXPECT_NE(served.find("serving"), std::string::npos) << served;
}

// The in-process server object follows the same rule: it refuses an uninitialised file.
TEST(LocalServerSchema, TheInProcessObjectRefusesAnEmptyFileAndLeavesItEmpty) {
  TestDatabase db("SQLITE", /*with_fixture=*/false);
  std::ofstream(db.target()).close();
  auto object = datasnap::ClassRegistry::CreateInProcessObject(server::kLocalProgId, server::kLocalClassId);
  ole::Variant protocol = rtl::String(u"SQLITE");
  ole::Variant target = rtl::FromUtf8(db.target());
  try {
    datasnap::Invoke(*object, u"Set_Appserver", {&protocol, &target});
    ADD_FAILURE() << "an empty file was served";
  } catch (const rtl::Exception& e) {
    EXPECT_NE(rtl::ToUtf8(e.Message()).find("--init"), std::string::npos) << rtl::ToUtf8(e.Message());
  }
  EXPECT_EQ(std::filesystem::file_size(db.target()), 0u);
}

}  // namespace
}  // namespace server_test
