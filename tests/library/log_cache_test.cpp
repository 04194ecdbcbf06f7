// The cached error log on both databases: one row per entry, written in batches of 50, all of a
// batch or nothing.
#include <gtest/gtest.h>

#include <set>

#include "platform/rtl/strings.h"

#include "library/log_db_fixture.h"
#include "platform/rtl/exceptions.h"

namespace {

using Texts = std::vector<std::u16string>;

// Checks the cached mode of the error log, where InicLogCache makes GrabarLog and GrabarLogQ2
// collect rows in QryInsGnDlogeCache. The fiftieth pending entry or a call to AplicarLogCache
// writes them to GN_DLOGE as one batch, and ChangeCount tells how many still wait. A failed batch
// leaves the table unchanged and the entries pending for another try. InicLog returns to direct
// mode and writes pending entries first only if the connection changes. RejectMarkedRows and
// AcceptAllRows add and drop a trigger that makes a batch fail on demand.
class LogCache : public LogDbTest {
 protected:
  // Makes the database refuse every log row whose text contains RECHAZAR.
  void RejectMarkedRows() {
    // PostgreSQL needs a separate function for the trigger, while SQLite takes the body inline.
    // Both raise the same text, "fila rechazada", which a later test looks for in the error.
    if (is_pg()) {
      db_->execute(
          "CREATE FUNCTION rechazar() RETURNS trigger AS $$ BEGIN "
          "IF NEW.TXT_ERRO LIKE '%RECHAZAR%' THEN RAISE EXCEPTION 'fila rechazada'; END IF; "
          "RETURN NEW; END $$ LANGUAGE plpgsql");
      db_->execute(
          "CREATE TRIGGER rechazar BEFORE INSERT ON GN_DLOGE FOR EACH ROW EXECUTE FUNCTION rechazar()");
    } else {
      db_->execute(
          "CREATE TRIGGER rechazar BEFORE INSERT ON GN_DLOGE WHEN NEW.TXT_ERRO LIKE '%RECHAZAR%' "
          "BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END");
    }
  }
  void AcceptAllRows() {
    // PostgreSQL wants the table in DROP TRIGGER; SQLite takes the trigger name alone.
    db_->execute(is_pg() ? "DROP TRIGGER rechazar ON GN_DLOGE" : "DROP TRIGGER rechazar");
  }

  // Both bounds are included, and the texts match those of Write: Numbered(1, 3) gives e1, e2, e3.
  static Texts Numbered(int from, int to) {
    Texts texts;
    for (int i = from; i <= to; ++i) texts.push_back(u"e" + rtl::FromUtf8(std::to_string(i)));
    return texts;
  }
  static void Write(TDtmGnLibre& lib, int from, int to) {
    for (int i = from; i <= to; ++i) lib.GrabarLogQ2(u"e" + rtl::FromUtf8(std::to_string(i)));
  }
};

TEST_P(LogCache, FortyNineEntriesWaitAndTheFiftiethWritesTheBatch) {
  TDtmGnLibre lib;
  InicCache(lib);
  Write(lib, 1, 49);
  EXPECT_EQ(lib.QryInsGnDlogeCache->ChangeCount(), 49);
  EXPECT_EQ(Count(), 0);
  Write(lib, 50, 50);
  EXPECT_EQ(lib.QryInsGnDlogeCache->ChangeCount(), 0);
  EXPECT_TRUE(lib.QryInsGnDlogeCache->IsEmpty()) << "written rows leave the cache";
  EXPECT_EQ(LogTexts(), Numbered(1, 50));
  // These two start a new batch far below fifty, so they reach the table only through the explicit
  // call.
  Write(lib, 51, 52);
  lib.AplicarLogCache();
  EXPECT_EQ(LogTexts(), Numbered(1, 52));
}

TEST_P(LogCache, EveryEntryIsItsOwnRowNumberedByTheDatabase) {
  TDtmGnLibre lib;
  InicCache(lib, 3);
  lib.GrabarLog(ole::Variant(u"007"), u"[Phys]primero");
  lib.GrabarLog(ole::Variant(rtl::Integer(8)), std::u16string(2000, u'g'));
  lib.GrabarLogQ2(std::u16string(2000, u'q'));
  EXPECT_TRUE(lib.gBoIndErro);
  lib.AplicarLogCache();
  // Here GrabarLog cuts each entry at 1024, as each is a first text of its own row: 11 characters
  // of prefix leave 1013 g. GrabarLogQ2 keeps all 2000.
  EXPECT_EQ(LogTexts(),
            (Texts{u"<b>7:</b>  primero", (u"<b>8:</b>  " + std::u16string(2000, u'g')).substr(0, 1024),
                   std::u16string(2000, u'q')}));
  auto st = db_->prepare(
      "SELECT RMT_ERRO, ACT_USUA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD FROM "
      "GN_DLOGE");
  std::set<std::int64_t> numbers;
  while (st->step() == dac::StepResult::Row) {
    numbers.insert(st->value("RMT_ERRO").as_integer());
    EXPECT_EQ(st->value("ACT_USUA").as_text(), "demo");
    EXPECT_EQ(st->value("ACT_ESTA").as_text(), "A");
    EXPECT_EQ(st->value("COD_EMPR").as_integer(), 1);
    EXPECT_EQ(st->value("RMT_LOGP").as_integer(), 77);
    EXPECT_EQ(rtl::Trim(rtl::FromUtf8(st->value("COD_PROG").as_text())), u"ZInsCalc");
    EXPECT_EQ(st->value("FEC_PROC").as_timestamp(), kFecProc);
    EXPECT_EQ(st->value("RMT_THRD").as_integer(), 3);
  }
  // A set drops duplicates, so three numbers for three rows means the database gave each its own.
  EXPECT_EQ(numbers.size(), 3u);
}

TEST_P(LogCache, AFailingRowWritesNothingAndALaterApplicationWritesEachEntryOnce) {
  RejectMarkedRows();
  TDtmGnLibre lib;
  InicCache(lib);
  Write(lib, 1, 10);
  lib.GrabarLogQ2(u"RECHAZAR");
  Write(lib, 12, 20);
  // The refused row does not make this call throw. The other 19 entries are held back with it, so
  // all 20 stay pending.
  lib.AplicarLogCache();
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(lib.QryInsGnDlogeCache->ChangeCount(), 20);

  Write(lib, 21, 60);  // every entry from the 50th on tries the batch again, and fails again
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(lib.QryInsGnDlogeCache->ChangeCount(), 60);

  AcceptAllRows();
  lib.AplicarLogCache();
  EXPECT_EQ(lib.QryInsGnDlogeCache->ChangeCount(), 0);
  // RECHAZAR was entered in the place of e11, so the entry order is e1 to e10, RECHAZAR, e12 to
  // e60, with no duplicates from the earlier failed tries.
  Texts expected = Numbered(1, 10);
  expected.push_back(u"RECHAZAR");
  for (const auto& t : Numbered(12, 60)) expected.push_back(t);
  EXPECT_EQ(LogTexts(), expected);
}

TEST_P(LogCache, AnEmptyCacheNeedsNoConnection) {
  TDtmGnLibre lib;
  EXPECT_NO_THROW(lib.AplicarLogCache());
  InicCache(lib);
  // With nothing pending, AplicarLogCache must return before it touches the connection, or it
  // would open it again.
  database_->Close();
  lib.AplicarLogCache();
  EXPECT_FALSE(database_->Connected());
}

TEST_P(LogCache, InicLogLeavesCachedModeAndPendingEntriesKeepTheirValues) {
  TDtmGnLibre lib;
  InicCache(lib, 1);
  Write(lib, 1, 3);
  Inic(lib, u"ZInsCalc", 2);  // direct mode again, same connection
  lib.GrabarLogQ2(u"directo");
  EXPECT_EQ(LogTexts(), Texts{u"directo"});
  EXPECT_EQ(lib.QryInsGnDlogeCache->ChangeCount(), 3);
  lib.AplicarLogCache();
  // The pending rows keep thread 1, the value at the time they were entered, although the library
  // has since moved to thread 2.
  EXPECT_EQ(LogTexts("RMT_THRD = 1"), Numbered(1, 3));
}

TEST_P(LogCache, PendingEntriesAreWrittenBeforeTheCacheMovesToAnotherConnection) {
  TDtmGnLibre lib;
  InicCache(lib);
  Write(lib, 1, 3);
  // A second connection object to the same database: the change of object triggers the write, and
  // the rows can still be read through db_.
  const auto other = NewDatabase();
  lib.InicLog(u"ZInsCalc", 1, 77, other.get(), u"demo", kFecProc, u"", 0);
  EXPECT_EQ(LogTexts(), Numbered(1, 3));
  EXPECT_EQ(lib.QryInsGnDlogeCache->ChangeCount(), 0);
  EXPECT_EQ(lib.QryInsGnDlogeCache->Connection(), other.get());
}

// Unlike AplicarLogCache, InicLog passes the error on. It must throw before moving the cache, so
// the entry stays pending on the old connection and can be written later.
TEST_P(LogCache, PendingEntriesThatCannotBeWrittenKeepTheCacheWhereItIs) {
  RejectMarkedRows();
  TDtmGnLibre lib;
  InicCache(lib);
  lib.GrabarLogQ2(u"RECHAZAR");
  const auto other = NewDatabase();
  try {
    lib.InicLog(u"ZInsCalc", 1, 77, other.get(), u"demo", kFecProc, u"", 0);
    FAIL() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_NE(e.Message().find(u"fila rechazada"), std::u16string::npos) << e.what();
  }
  EXPECT_EQ(lib.QryInsGnDlogeCache->ChangeCount(), 1);
  EXPECT_EQ(lib.QryInsGnDlogeCache->Connection(), database_.get());
  AcceptAllRows();
  lib.AplicarLogCache();
  EXPECT_EQ(LogTexts(), Texts{u"RECHAZAR"});
}

TEST_P(LogCache, AFailedMoveToAnotherConnectionChangesNothingOfTheCurrentLog) {
  RejectMarkedRows();
  TDtmGnLibre lib;
  InicCache(lib, 4);
  lib.GrabarLogQ2Cli(u"en la lista");
  lib.GrabarLogQ2(u"RECHAZAR");
  const auto other = NewDatabase();
  EXPECT_THROW(lib.InicLog(u"PRUEBA", 9, 88, other.get(), u"otro", kFecProc + 1, u"", 5),
               rtl::EDatabaseError);

  // Identity, flag, list and every query's connection are those of the log before.
  EXPECT_EQ(lib.gSmCodigoEmpresa, 1);
  EXPECT_EQ(lib.gInRmtLogP, 77);
  EXPECT_EQ(lib.gInRmtThrd, 4);
  EXPECT_EQ(lib.gStCodProg, u"ZInsCalc");
  EXPECT_EQ(lib.gDtFecProc, kFecProc);
  EXPECT_TRUE(lib.gBoIndErro);
  EXPECT_EQ(lib.CdsRptErrores->RecordCount(), 1);
  const dac::TADQuery* queries[] = {lib.QryGnDlogeCount, lib.QryGnDlogeIns, lib.QryUpdGnDloge, lib.QryGnProgr,
                                    lib.QryInsGnDlogeCache};
  for (const dac::TADQuery* query : queries)
    EXPECT_EQ(query->Connection(), database_.get()) << rtl::ToUtf8(query->Name());

  // Still in cached mode: the caller logs on, the entries go with the first once it is accepted.
  lib.GrabarLogQ2(u"sigue");
  AcceptAllRows();
  lib.AplicarLogCache();
  EXPECT_EQ(LogTexts("RMT_THRD = 4 AND COD_EMPR = 1"), (Texts{u"RECHAZAR", u"sigue"}));
  EXPECT_EQ(LogTexts("COD_EMPR = 9"), Texts{});
}

// A single entry, far from a full batch, already fails without the table. The message lacks the
// "Error GrabarLog: " that direct mode puts in front.
TEST_P(LogCache, ErrorsReachTheCallerWithoutPrefix) {
  TDtmGnLibre lib;
  InicCache(lib);
  db_->execute("DROP TABLE GN_DLOGE");
  try {
    lib.GrabarLogQ2(u"m");
    FAIL() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message().find(u"Error GrabarLog"), std::u16string::npos) << e.what();
  }
}

// GrabarLogQ2Cli fills CdsRptErrores only, so each entry ends up in one of the two stores and
// applying the cache leaves the list as it is.
TEST_P(LogCache, TheClientSideListIsNotTouched) {
  TDtmGnLibre lib;
  InicCache(lib);
  lib.GrabarLogQ2(u"a la base");
  lib.GrabarLogQ2Cli(u"a la lista");
  lib.AplicarLogCache();
  EXPECT_EQ(LogTexts(), Texts{u"a la base"});
  EXPECT_EQ(lib.CdsRptErrores->RecordCount(), 1);
}

INSTANTIATE_LOG_DB_TEST(LogCache);

}  // namespace
