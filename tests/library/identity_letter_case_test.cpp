// User and program codes with letters beyond ASCII: the library upper-cases them as the
// database does, so an identity stored in any letter case is the same identity, on SQLite and
// on PostgreSQL.
#include <gtest/gtest.h>

#include "library/log_db_fixture.h"

namespace {

using Texts = std::vector<std::u16string>;

struct StoredIdentity {
  const char* user;
  const char* program;
};

// The forms a code may have been stored in; the library is always given "peña" and "NÓMINA".
constexpr StoredIdentity kStored[] = {{"PEÑA ", "Nómina"}, {"peña", "NÓMINA"}, {"Peña", "nómina "}};

class IdentityLetterCase : public LogDbTest {
 protected:
  void SetUp() override {
    LogDbTest::SetUp();
    db_->execute("INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('Nómina', 'Nómina')");
  }
  void StoreLogRow(const StoredIdentity& stored) {
    db_->execute(
        std::string("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                    "COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('x', '2024-01-01 00:00:00', 'A', 1, "
                    "77, '") +
        stored.user + "', '" + stored.program + "', '2024-01-01', 0, 'antes')");
  }
};

TEST_P(IdentityLetterCase, TheProgramIsFoundInTheMasterWhateverItsLetterCase) {
  for (const char16_t* given : {u"NÓMINA", u"nómina", u"Nómina "}) {
    TDtmGnLibre lib;
    lib.InicLog(given, 1, 77, database_.get(), u"peña", kFecProc, u"", 0);
    EXPECT_EQ(lib.gStCodProg, u"Nómina") << rtl::ToUtf8(given);
  }
}

TEST_P(IdentityLetterCase, EntriesAppendToTheRowStoredInAnyLetterCase) {
  for (const StoredIdentity& stored : kStored) {
    SCOPED_TRACE(std::string(stored.user) + " / " + stored.program);
    db_->execute("DELETE FROM GN_DLOGE");
    StoreLogRow(stored);
    TDtmGnLibre lib;
    lib.InicLog(u"NÓMINA", 1, 77, database_.get(), u"peña", kFecProc, u"", 0);
    lib.GrabarLogQ2(u"después");
    lib.GrabarLog(ole::Variant(rtl::Integer(15)), u"otra");
    EXPECT_EQ(LogTexts(), Texts{u"antes\r\ndespués\r\n<b>15:</b>  otra"});
  }
}

TEST_P(IdentityLetterCase, ANewRowKeepsTheCodesAsGivenAndLaterEntriesFindIt) {
  TDtmGnLibre lib;
  lib.InicLog(u"NÓMINA", 1, 77, database_.get(), u"peña", kFecProc, u"", 0);
  lib.GrabarLogQ2(u"uno");
  lib.GrabarLogQ2(u"dos");
  EXPECT_EQ(LogTexts(), Texts{u"uno\r\ndos"});
  auto st = db_->prepare("SELECT RTRIM(COD_USUA), RTRIM(COD_PROG) FROM GN_DLOGE");
  ASSERT_EQ(st->step(), dac::StepResult::Row);
  EXPECT_EQ(st->value(0).as_text(), "peña");
  EXPECT_EQ(st->value(1).as_text(), "Nómina");
}

INSTANTIATE_LOG_DB_TEST(IdentityLetterCase);

}  // namespace
