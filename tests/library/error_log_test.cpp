// The direct error log on both databases: one row per identity, entries appended line by line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "library/driver_statements.h"
#include "library/log_db_fixture.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/file_names.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/application.h"

namespace {

using Texts = std::vector<std::u16string>;

// Drives the direct error log of TDtmGnLibre and reads GN_DLOGE back over a second, raw
// connection. A test calls Inic or InicLog first, which settles the identity (program, company,
// log, user, process date, thread); GrabarLog and GrabarLogQ2 then insert the row of that identity
// or append a line to it. LogTexts returns the texts in the order the database numbered the rows,
// so the expected lists depend on the order of the writes. The two plain tests at the end need no
// database: they check a title line in a text file and the closing time.
constexpr const char16_t* kProgramaNoEncontrado =
    u"Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el maestro de "
    u"programas.";

class ErrorLog : public LogDbTest {};

// The leading bracketed groups and the "dbo." owner are stripped before the text is stored, so
// "[Microsoft][SQL Server]Falta dbo.BI_EMPLE" ends up as "Falta BI_EMPLE".
TEST_P(ErrorLog, FirstEntryInsertsTheRowAndLaterOnesAppendALine) {
  TDtmGnLibre lib;
  Inic(lib);
  const rtl::TDateTime before = rtl::Now();
  lib.GrabarLog(ole::Variant(rtl::Integer(15)), u"Empleado sin cargo");
  lib.GrabarLog(ole::Variant(rtl::Integer(16)), u"[Microsoft][SQL Server]Falta dbo.BI_EMPLE");
  EXPECT_TRUE(lib.gBoIndErro);
  EXPECT_EQ(LogTexts(), Texts{u"<b>15:</b>  Empleado sin cargo\r\n<b>16:</b>  Falta BI_EMPLE"});

  auto st = db_->prepare(
      "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, "
      "RMT_THRD "
      "FROM GN_DLOGE");
  ASSERT_EQ(st->step(), dac::StepResult::Row);
  EXPECT_EQ(st->value("ACT_USUA").as_text(), "demo");
  // A TDateTime counts days, so 1.0 / 86400 is one second of slack. Without it, a stored time that
  // lost its fraction of a second would compare as earlier than the moment taken before the write.
  EXPECT_GE(st->value("ACT_HORA").as_timestamp(), before - 1.0 / 86400);
  EXPECT_EQ(st->value("ACT_ESTA").as_text(), "A");
  EXPECT_EQ(st->value("COD_EMPR").as_integer(), 1);
  EXPECT_EQ(st->value("RMT_LOGP").as_integer(), 77);
  // PostgreSQL pads CHAR columns with blanks and SQLite does not; trimming lets one expectation
  // serve both.
  EXPECT_EQ(rtl::Trim(rtl::FromUtf8(st->value("COD_USUA").as_text())), u"demo");
  EXPECT_EQ(rtl::Trim(rtl::FromUtf8(st->value("COD_PROG").as_text())), u"ZInsCalc");
  EXPECT_EQ(st->value("FEC_PROC").as_timestamp(), kFecProc);
  EXPECT_FALSE(st->value("RMT_ERRO").is_null()) << "the database numbers the entry";
  EXPECT_EQ(st->value("RMT_THRD").as_integer(), 0);
  EXPECT_EQ(st->step(), dac::StepResult::Done);
}

// Text that reads as a number is written as that number, so "007" becomes 7. "ABC" stays as it is,
// and an empty code leaves only the colon between the tags.
TEST_P(ErrorLog, CodeIsWrittenAsANumberWhenItIsOne) {
  struct Case {
    ole::Variant code;
    const char16_t* text;
  };
  const Case cases[] = {{ole::Variant(u"007"), u"<b>7:</b>  m"},
                        {ole::Variant(u"ABC"), u"<b>ABC:</b>  m"},
                        {ole::Variant(3.0), u"<b>3:</b>  m"},
                        {ole::Variant(u""), u"<b>:</b>  m"}};
  TDtmGnLibre lib;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Inic(lib, u"ZInsCalc", static_cast<rtl::Integer>(i));  // one row per case
    lib.GrabarLog(cases[i].code, u"m");
    EXPECT_EQ(LogTexts("RMT_THRD = " + std::to_string(i)), Texts{cases[i].text}) << i;
  }
}

// The cut counts the code prefix too: "<b>1:</b>  " takes 11 characters, so 1013 of the 1500 x
// remain. The second entry adds its line break, prefix and all 1500 characters, which makes 2537
// in total.
TEST_P(ErrorLog, OnlyTheFirstEntryOfARowIsCutAt1024Characters) {
  TDtmGnLibre lib;
  Inic(lib);
  const std::u16string largo(1500, u'x');
  lib.GrabarLog(ole::Variant(rtl::Integer(1)), largo);
  lib.GrabarLog(ole::Variant(rtl::Integer(2)), largo);
  const auto texts = LogTexts();
  ASSERT_EQ(texts.size(), 1u);
  const std::u16string first = (u"<b>1:</b>  " + largo).substr(0, 1024);
  EXPECT_EQ(texts[0], first + u"\r\n<b>2:</b>  " + largo);
}

// GrabarLogQ2 has no code prefix and no cut at 1024 on the first entry, but it strips a leading
// bracketed group just as GrabarLog does.
TEST_P(ErrorLog, GrabarLogQ2WritesTheMessageAloneAndWhole) {
  TDtmGnLibre lib;
  Inic(lib);
  const std::u16string largo(1500, u'q');
  lib.GrabarLogQ2(u"[ODBC]" + largo);
  lib.GrabarLogQ2(u"  segundo  ");
  EXPECT_EQ(LogTexts(), Texts{largo + u"\r\n  segundo  "}) << "the database writes keep the blanks";
}

TEST_P(ErrorLog, IdentityIgnoresLetterCaseAndTrailingBlanksOfUserAndProgram) {
  // The row is planted with padded and differently cased codes, while its company, log, date and
  // thread equal those given to InicLog below. An exact comparison of the codes would find no
  // match and insert a second row.
  db_->execute(
      "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
      "RMT_THRD, TXT_ERRO) VALUES ('x', '2024-01-01 00:00:00', 'A', 1, 77, 'DEMO  ', 'zinscalc', "
      "'2024-01-01', 0, "
      "'antes')");
  TDtmGnLibre lib;
  lib.InicLog(u"zinscalc ", 1, 77, database_.get(), u"Demo ", kFecProc, u"", 0);
  lib.GrabarLogQ2(u"despues");
  EXPECT_EQ(LogTexts(), Texts{u"antes\r\ndespues"});
}

// After the first row, each new InicLog or Inic changes one part only: thread, company, log
// number, then program. The last write changes nothing and so appends to the row before it.
TEST_P(ErrorLog, EachPartOfTheIdentitySeparatesRows) {
  TDtmGnLibre lib;
  Inic(lib, u"ZInsCalc", 0);
  lib.GrabarLogQ2(u"hilo 0");
  Inic(lib, u"ZInsCalc", 1);
  lib.GrabarLogQ2(u"hilo 1");
  lib.InicLog(u"ZInsCalc", 2, 77, database_.get(), u"demo", kFecProc, u"", 1);
  lib.GrabarLogQ2(u"empresa 2");
  lib.InicLog(u"ZInsCalc", 2, 78, database_.get(), u"demo", kFecProc, u"", 1);
  lib.GrabarLogQ2(u"log 78");
  lib.InicLog(u"PRUEBA", 2, 78, database_.get(), u"demo", kFecProc, u"", 1);
  lib.GrabarLogQ2(u"programa");
  lib.GrabarLogQ2(u"otra");
  // The parentheses are needed because the preprocessor would split the braced list into macro
  // arguments at its commas.
  EXPECT_EQ(LogTexts(), (Texts{u"hilo 0", u"hilo 1", u"empresa 2", u"log 78", u"programa\r\notra"}));
}

TEST_P(ErrorLog, TheFirstUserCodeStays) {
  TDtmGnLibre lib;
  Inic(lib);
  // The second call names another user, but gStCodUsua is already set and keeps "demo", which is
  // also what the row's ACT_USUA receives.
  lib.InicLog(u"PRUEBA", 1, 77, database_.get(), u"otro", kFecProc, u"", 0);
  EXPECT_EQ(lib.gStCodUsua, u"demo");
  lib.GrabarLogQ2(u"m");
  auto st = db_->prepare("SELECT ACT_USUA FROM GN_DLOGE");
  ASSERT_EQ(st->step(), dac::StepResult::Row);
  EXPECT_EQ(st->value(0).as_text(), "demo");
}

// The lookup tolerates a leading blank and another letter case, and the code found in the master
// then replaces the given one.
TEST_P(ErrorLog, ProgramCodeTakesTheMastersSpelling) {
  TDtmGnLibre lib;
  Inic(lib, u" zinscalc");
  EXPECT_EQ(lib.gStCodProg, u"ZInsCalc");
  EXPECT_FALSE(lib.QryGnProgr->Active());
}

TEST_P(ErrorLog, ProgramMissingFromTheMasterFailsAndTheMasterQueryIsClosed) {
  for (const std::u16string programa : {u"NOEXISTE", u"   "}) {
    TDtmGnLibre lib;
    try {
      // A blank code becomes the executable's name, which the master does not hold either.
      Inic(lib, programa);
      // ADD_FAILURE lets the loop go on to the second code, where FAIL would leave the test.
      ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), kProgramaNoEncontrado);
    }
    EXPECT_FALSE(lib.QryGnProgr->Active());
  }
}

TEST_P(ErrorLog, MasterLookupErrorsReachTheCallerAndCloseTheQuery) {
  // With the table gone the lookup itself fails, so the caller gets the database error and not the
  // message for a missing program.
  db_->execute("DROP TABLE GN_PROGR");
  TDtmGnLibre lib;
  EXPECT_THROW(Inic(lib), rtl::EDatabaseError);
  EXPECT_FALSE(lib.QryGnProgr->Active());
}

TEST_P(ErrorLog, StatementsAreBuiltForTheConnectionsDriver) {
  TDtmGnLibre lib;
  Inic(lib);
  const auto lines = [](const dac::TADQuery& q) {
    gnlibre::Lineas out;
    for (int i = 0; i < q.SQL().Count(); ++i) out.push_back(q.SQL()[i]);
    return out;
  };
  // Both drivers of this suite expect the statements built for "OTRO", so SQLite and PostgreSQL
  // share one form.
  EXPECT_EQ(lines(*lib.QryUpdGnDloge), gnlibre::LineasActualizacionLog(u"OTRO"));
  EXPECT_EQ(lines(*lib.QryGnDlogeIns), gnlibre::LineasInsercionLog(u"OTRO"));
  EXPECT_EQ(lib.QryGnDlogeCount->Connection(), database_.get());
  EXPECT_EQ(lib.QryTemporal->Connection(), database_.get());
  EXPECT_EQ(lib.QryInsGnDlogeCache->Connection(), database_.get());
}

TEST_P(ErrorLog, InicLogWithoutArgumentsResetsOnlyTheListAndTheFlag) {
  TDtmGnLibre lib;
  Inic(lib);
  lib.GrabarLog(ole::Variant(rtl::Integer(1)), u"uno");
  lib.GrabarLogCli(ole::Variant(rtl::Integer(1)), u"en la lista");
  lib.InicLog();
  EXPECT_FALSE(lib.gBoIndErro);
  EXPECT_EQ(lib.CdsRptErrores->RecordCount(), 0);
  // The identity and the connection survive the call without arguments, so this entry appends to
  // the row of the first one.
  lib.GrabarLog(ole::Variant(rtl::Integer(2)), u"dos");
  EXPECT_EQ(LogTexts(), Texts{u"<b>1:</b>  uno\r\n<b>2:</b>  dos"});
}

TEST_P(ErrorLog, DatabaseErrorsArePrefixedAndTheFlagStays) {
  TDtmGnLibre lib;
  Inic(lib);
  db_->execute("DROP TABLE GN_DLOGE");
  try {
    lib.GrabarLogQ2(u"m");
    FAIL() << "no error";
  } catch (const rtl::EDatabaseError& e) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The prefix has 17 characters; a longer message shows that the cause follows it.
    EXPECT_EQ(e.Message().rfind(u"Error GrabarLog: ", 0), 0u) << e.what();
    EXPECT_GT(e.Message().size(), 17u);
  }
  EXPECT_TRUE(lib.gBoIndErro);
  EXPECT_FALSE(lib.QryGnDlogeCount->Active());
}

// A blank program code becomes the executable's name without ".exe". A test binary's name is
// longer than the master's CHAR(8), so this master has room for it.
TEST_P(ErrorLog, BlankProgramCodeTakesTheExecutableNameWithoutExe) {
  const std::u16string exe = rtl::ExtractFileName(vcl::Application()->ExeName());
  db_->execute("DROP TABLE GN_PROGR");
  db_->execute("CREATE TABLE GN_PROGR (COD_PROG VARCHAR(60) NOT NULL PRIMARY KEY, NOM_PROG VARCHAR(100))");
  // The master has to hold the same name, since a blank code is looked up there like any other
  // once it has been replaced.
  db_->execute("INSERT INTO GN_PROGR (COD_PROG) VALUES ('" + rtl::ToUtf8(exe) + "')");
  TDtmGnLibre lib;
  Inic(lib, u" ");
  EXPECT_EQ(lib.gStCodProg, exe);
}

// GoogleTest reports a parameterized suite that is never instantiated as a failure and runs none
// of its tests.
INSTANTIATE_LOG_DB_TEST(ErrorLog);

TEST(ErrorLogText, GrabarTituloWritesOneLineToTheOpenFile) {
  TDtmGnLibre lib;
  EXPECT_THROW(lib.GrabarTitulo(u"sin archivo"), rtl::EInOutError);
  // The process id keeps test processes that run at the same time from writing the same file.
  const auto path =
      std::filesystem::temp_directory_path() / ("titulo-" + std::to_string(::getpid()) + ".txt");
  lib.gTxArcErro.Assign(rtl::FromUtf8(path.string()));
  lib.gTxArcErro.Rewrite();
  lib.GrabarTitulo(u"Título");
  lib.gTxArcErro.Close();
  rtl::TextFile in;
  in.Assign(rtl::FromUtf8(path.string()));
  in.Reset();
  // GrabarTitulo puts a blank after the title, so the line read back is one character longer than
  // the text given.
  EXPECT_EQ(in.Readln(), u"Título ");
  EXPECT_TRUE(in.Eof());
  in.Close();
  std::filesystem::remove(path);
}

TEST(ErrorLogText, CerrarLogGivesTheCurrentTime) {
  TDtmGnLibre lib;
  rtl::TDateTime fin = 0;
  const rtl::TDateTime before = rtl::Now();
  // The result comes back through fin. The two readings of Now around the call bound it, so no
  // fixed tolerance is needed.
  lib.CerrarLog(1.0, fin);
  EXPECT_GE(fin, before);
  EXPECT_LE(fin, rtl::Now());
}

}  // namespace
