#pragma once
// Suites of the library's work on its own connection DBGnLibre (flag log, record numbers,
// query helpers), pointed at the test's database, on SQLite and on PostgreSQL.
#include "library/log_db_fixture.h"

class OwnConnectionTest : public LogDbTest {
 protected:
  void SetUp() override {
    LogDbTest::SetUp();
    Connect(lib_);
  }

  // Points the library's own connection at this test's database; nothing connects yet.
  void Connect(TDtmGnLibre& lib) const {
    lib.DBGnLibre->SetDriverName(rtl::FromUtf8(GetParam()));
    for (const auto& [name, value] : params()) lib.DBGnLibre->Params().Add(rtl::FromUtf8(name + "=" + value));
    // Several writers queue for SQLite's write lock; give each room to wait its turn.
    if (!is_pg()) lib.DBGnLibre->Params().Add(u"BusyTimeout=120000");
  }

  TDtmGnLibre lib_;
};
