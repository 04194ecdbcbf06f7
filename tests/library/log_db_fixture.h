#pragma once
// Suites of the library's database work, run on SQLite and on PostgreSQL: each test gets a fresh
// database with the general tables, programs "ZInsCalc" and "PRUEBA" in the master, a framework
// connection to it for the library and a raw connection to look at the rows.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/SDatabase.h"
#include "library/UGnLibre.h"
#include "platform/dac/open.h"
#include "platform/rtl/utf.h"
#include "schema/schema.h"
#include "support/pg_cluster.h"
#include "support/sqlite_temp_file.h"

class LogDbTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (is_pg())
      pg_.emplace();
    else
      sqlite_.emplace();
    db_ = dac::Open(GetParam(), params());
    schema::Create(*db_, "general");
    db_->execute("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('ZInsCalc', 'Liquidacion Insignias')");
    db_->execute("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('PRUEBA', 'Pruebas')");
    database_ = NewDatabase();
  }

  bool is_pg() const { return GetParam() == "PG"; }
  dac::ConnectionParams params() const { return is_pg() ? pg_->params() : sqlite_->params(); }

  // A framework connection to this test's database, not yet connected.
  std::unique_ptr<framework::SDatabase> NewDatabase() const {
    auto database = std::make_unique<framework::SDatabase>();
    database->SetDriverName(rtl::FromUtf8(GetParam()));
    for (const auto& [name, value] : params()) database->Params().Add(rtl::FromUtf8(name + "=" + value));
    return database;
  }

  // InicLog on this test's database with the usual identity: company 1, log 77, thread 0.
  void Inic(TDtmGnLibre& lib, const std::u16string& programa = u"ZInsCalc", rtl::Integer thread = 0) {
    lib.InicLog(programa, 1, 77, database_.get(), u"demo", kFecProc, u"", thread);
  }
  void InicCache(TDtmGnLibre& lib, rtl::Integer thread = 0) {
    lib.InicLogCache(u"ZInsCalc", 1, 77, database_.get(), u"demo", kFecProc, u"", thread);
  }

  std::int64_t Count(const std::string& where = "1 = 1") {
    auto st = db_->prepare("SELECT COUNT(*) FROM GN_DLOGE WHERE " + where);
    EXPECT_EQ(st->step(), dac::StepResult::Row);
    return st->value(0).as_integer();
  }
  // TXT_ERRO of the rows, in the order they were numbered.
  std::vector<std::u16string> LogTexts(const std::string& where = "1 = 1") {
    auto st = db_->prepare("SELECT TXT_ERRO FROM GN_DLOGE WHERE " + where + " ORDER BY RMT_ERRO");
    std::vector<std::u16string> texts;
    while (st->step() == dac::StepResult::Row) texts.push_back(rtl::FromUtf8(st->value(0).as_text()));
    return texts;
  }

  static constexpr rtl::TDateTime kFecProc = 45292;  // 2024-01-01

  std::optional<test_support::PgDatabase> pg_;
  std::optional<test_support::SqliteTempFile> sqlite_;
  std::unique_ptr<dac::Connection> db_;
  std::unique_ptr<framework::SDatabase> database_;
};

inline std::string LogDbDriverName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

#define INSTANTIATE_LOG_DB_TEST(Suite) \
  INSTANTIATE_TEST_SUITE_P(Drivers, Suite, ::testing::Values("SQLITE", "PG"), LogDbDriverName)
