// LimpiarLogErrores and LimpiarRegistroProc against the local server object on SQLite: which rows
// go, in which order, and the errors with the server's own text. A recording stand-in of the
// server shows what is sent and the results the real server never gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "remote_fixture.h"

namespace library_remote_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class CleanupTest : public RemoteLibraryTest {
 protected:
  // One log: its detail row and its header row.
  void AddLog(int company, rtl::Integer session, const std::string& user, const std::string& program) {
    // Company, session, user and program, in the order both column lists below expect. The codes
    // are stored exactly as given, so tests can add blanks and mixed case, but no apostrophes.
    const std::string key =
        std::to_string(company) + ", " + std::to_string(session) + ", '" + user + "', '" + program + "'";
    db_.Exec(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
        "FEC_PROC, "
        "RMT_THRD, TXT_ERRO) VALUES ('demo', '2024-01-10 00:00:00', 'A', " +
        key + ", '2024-01-10 00:00:00', 0, 'error')");
    db_.Exec("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) VALUES (" + key + ")");
  }
  // The session comes first in this table's column list, unlike in the log tables, so the key text
  // of AddLog would not fit here.
  void AddRegistry(int company, rtl::Integer session, const std::string& user, const std::string& program) {
    db_.Exec("INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_USUA, COD_PROG) VALUES (" +
             std::to_string(session) + ", " + std::to_string(company) + ", '" + user + "', '" + program +
             "')");
  }
  void CleanLog() { library_.LimpiarLogErrores(&demo_.connection, 1, demo_.session, u"DEMO", u"ZINSCALC"); }
};

// The first two logs match once trimmed and put in upper case, so they go. Each of the other four
// differs in exactly one part of the key: session, user, program or company. A condition dropped
// from the deletion would therefore take one row too many.
TEST_F(CleanupTest, TheLogGoesForItsCompanySessionUserAndProgramOnly) {
  const rtl::Integer s = demo_.session;
  AddLog(1, s, "demo ", "zinscalc");  // stored in lower case with a trailing blank
  AddLog(1, s, "DEMO", "ZInsCalc ");
  AddLog(1, s + 1, "demo", "ZInsCalc");
  AddLog(1, s, "otro", "ZInsCalc");
  AddLog(1, s, "demo", "ZOtro");
  db_.Exec("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (2, 'Empresa Dos')");
  AddLog(2, s, "demo", "ZInsCalc");

  CleanLog();

  for (const char* table : {"GN_DLOGE", "GN_LOGPR"}) {
    SCOPED_TRACE(table);
    // The stored codes are normalised here as well; a plain comparison would overlook a leftover
    // such as "demo ".
    EXPECT_EQ(db_.Count(table, "COD_EMPR = 1 AND RMT_LOGP = " + std::to_string(s) +
                                   " AND UPPER(TRIM(COD_USUA)) = "
                                   "'DEMO' AND UPPER(TRIM(COD_PROG)) = 'ZINSCALC'"),
              0);
    EXPECT_EQ(db_.Count(table), 4);
  }
}

TEST_F(CleanupTest, TheDetailGoesBeforeTheHeader) {
  AddLog(1, demo_.session, "demo", "ZInsCalc");
  // The trigger aborts the deletion of a header while a detail row of the same company and session
  // exists. Deleting in the wrong order thus becomes an error, where the final counts alone would
  // look the same.
  db_.Exec(
      "CREATE TRIGGER DETALLE_PRIMERO BEFORE DELETE ON GN_LOGPR WHEN EXISTS (SELECT 1 FROM GN_DLOGE WHERE "
      "GN_DLOGE.COD_EMPR = OLD.COD_EMPR AND GN_DLOGE.RMT_LOGP = OLD.RMT_LOGP) BEGIN SELECT RAISE(ABORT, 'el "
      "detalle sigue'); END");
  CleanLog();
  EXPECT_EQ(db_.Count("GN_DLOGE"), 0);
  EXPECT_EQ(db_.Count("GN_LOGPR"), 0);
}

// Without its table the detail deletion fails, and the header row that is left proves the second
// deletion was not carried out. The message names the step first and then repeats the server's own
// text.
TEST_F(CleanupTest, AFailingDetailStopsBeforeTheHeader) {
  AddLog(1, demo_.session, "demo", "ZInsCalc");
  db_.Exec("DROP TABLE GN_DLOGE");
  EXPECT_THAT(ErrorOf([&] { CleanLog(); }),
              StartsWith("Error al Borrar el Detalle del Log de Errores: EjecutarSQL: "));
  EXPECT_EQ(db_.Count("GN_LOGPR"), 1);
}

// The detail deletion is not undone when the header fails, so a failed call can leave a header
// without details.
TEST_F(CleanupTest, AFailingHeaderComesAfterTheDetailIsGone) {
  AddLog(1, demo_.session, "demo", "ZInsCalc");
  db_.Exec("DROP TABLE GN_LOGPR");
  const std::string error = ErrorOf([&] { CleanLog(); });
  EXPECT_THAT(error, StartsWith("Error al Borrar el Log de Errores: EjecutarSQL: "));
  EXPECT_THAT(error, HasSubstr("GN_LOGPR"));
  EXPECT_EQ(db_.Count("GN_DLOGE"), 0);
}

// No rows are added here, so the refusal depends on the user named in the request and not on what
// a deletion would find. Both operations pass the server's text on behind their own prefix.
TEST_F(CleanupTest, TheServersRefusalIsTheErrorText) {
  // The server deletes only the rows of the user who logged in.
  EXPECT_EQ(
      ErrorOf([&] { library_.LimpiarLogErrores(&demo_.connection, 1, demo_.session, u"otro", u"ZInsCalc"); }),
      "Error al Borrar el Detalle del Log de Errores: EjecutarSQL: solo se borran las filas del usuario que "
      "inició sesión");
  EXPECT_EQ(
      ErrorOf(
          [&] { library_.LimpiarRegistroProc(&demo_.connection, 1, demo_.session, u"otro", u"ZInsCalc"); }),
      "Error al Borrar el Registro del Proceso: EjecutarSQL: solo se borran las filas del usuario que inició "
      "sesión");
}

// Letter case is ignored but blanks are not, so two of the five rows go. The checks after the
// total identify each survivor: the one with the trailing blank, the other session and the other
// program.
TEST_F(CleanupTest, TheRegistryGoesForItsIdentityInAnyLetterCase) {
  const rtl::Integer s = demo_.session;
  AddRegistry(1, s, "DEMO", "zinscalc");
  AddRegistry(1, s, "demo", "ZInsCalc");
  AddRegistry(1, s, "demo ", "ZInsCalc");  // codes go untrimmed, and SQLite keeps trailing blanks
  AddRegistry(1, s + 1, "demo", "ZInsCalc");
  AddRegistry(1, s, "demo", "ZOtro");

  library_.LimpiarRegistroProc(&demo_.connection, 1, s, u"demo", u"ZInsCalc");

  EXPECT_EQ(db_.Count("GN_RGPRO"), 3);
  EXPECT_EQ(db_.Count("GN_RGPRO", "COD_USUA = 'demo '"), 1);
  EXPECT_EQ(db_.Count("GN_RGPRO", "RMT_IPRO = " + std::to_string(s + 1)), 1);
  EXPECT_EQ(db_.Count("GN_RGPRO", "COD_PROG = 'ZOtro'"), 1);
}

class CleanupRequestTest : public RecordingServerTest {
 protected:
  void SetUp() override {
    RecordingServerTest::SetUp();
    state_.method = u"EjecutarSQL";
  }

  // Statement (first words), company, number, user and program of a request, with their types.
  static std::vector<std::string> Shown(const ole::Variant& request) {
    std::vector<std::string> shown;
    const auto low = ole::VarArrayLowBound(request);
    // Twenty-two characters reach just past the table name, as in " DELETE FROM GN_DLOGE ", so the
    // wording of the conditions can change without breaking the tests.
    shown.push_back(rtl::ToUtf8(request[low].AsString()).substr(0, 22));
    // Each value is shown as its variant type and text, so company 3 sent as 32 bits instead of 16
    // would be noticed. Counting starts after the lower bound, which holds the statement.
    for (rtl::Integer i = low + 1; i <= ole::VarArrayHighBound(request); ++i)
      shown.push_back(std::to_string(ole::VarType(request[i])) + ":" +
                      rtl::ToUtf8(ole::VarToStr(request[i])));
    return shown;
  }
};

// Only the result 1 means failure; for other returned values the error text is ignored. Each round
// sends two requests for the log and one for the registry, so three rounds make nine.
TEST_F(CleanupRequestTest, AnyResultButOneIsSuccess) {
  for (int result : {0, 2, 5}) {
    state_.result = result;
    state_.errorText = u"no importa";
    EXPECT_NO_THROW(library_.LimpiarLogErrores(&connection_, 3, 77, u" demo ", u"zinscalc"));
    EXPECT_NO_THROW(library_.LimpiarRegistroProc(&connection_, 3, 77, u" demo ", u"zinscalc"));
  }
  EXPECT_EQ(state_.requests.size(), 9u);
}

// The same codes go in with blanks and mixed case. The log requests carry DEMO and ZINSCALC, while
// the registry request keeps " demo " as it was, so its caller has to pass the codes as they are
// stored.
TEST_F(CleanupRequestTest, TheLogSendsTrimmedUpperCodesTheRegistryUnchangedOnes) {
  library_.LimpiarLogErrores(&connection_, 3, 77, u" demo ", u"zInsCalc ");
  library_.LimpiarRegistroProc(&connection_, 3, 77, u" demo ", u"zInsCalc ");
  // Stops the test here if a request is missing, because the lines below index all three.
  ASSERT_EQ(state_.requests.size(), 3u);
  const auto smallint = std::to_string(ole::varSmallint), integer = std::to_string(ole::varInteger),
             text = std::to_string(ole::varOleStr);
  EXPECT_THAT(Shown(state_.requests[0]),
              ::testing::ElementsAre(" DELETE FROM GN_DLOGE ", smallint + ":3", integer + ":77",
                                     text + ":DEMO", text + ":ZINSCALC"));
  EXPECT_THAT(Shown(state_.requests[1]),
              ::testing::ElementsAre(" DELETE FROM GN_LOGPR ", smallint + ":3", integer + ":77",
                                     text + ":DEMO", text + ":ZINSCALC"));
  EXPECT_THAT(Shown(state_.requests[2]),
              ::testing::ElementsAre(" DELETE FROM GN_RGPRO ", smallint + ":3", integer + ":77",
                                     text + ": demo ", text + ":zInsCalc "));
}

// The single recorded request shows that the header statement was never sent after the detail was
// refused.
TEST_F(CleanupRequestTest, OneEndsTheLogAtTheDetail) {
  state_.result = 1;
  state_.errorText = u"tabla bloqueada";
  EXPECT_EQ(ErrorOf([&] { library_.LimpiarLogErrores(&connection_, 3, 77, u"demo", u"ZInsCalc"); }),
            "Error al Borrar el Detalle del Log de Errores: tabla bloqueada");
  EXPECT_EQ(state_.requests.size(), 1u);
}

// When the call itself fails there is no result to judge. The exception passes through with its
// own text and without the "Error al Borrar" prefix, so callers can tell it from a refusal by the
// server.
TEST_F(CleanupRequestTest, AFailingCallReachesTheCallerUnchanged) {
  state_.result = -1;
  EXPECT_EQ(ErrorOf([&] { library_.LimpiarLogErrores(&connection_, 3, 77, u"demo", u"ZInsCalc"); }),
            "Conexión perdida");
  EXPECT_EQ(ErrorOf([&] { library_.LimpiarRegistroProc(&connection_, 3, 77, u"demo", u"ZInsCalc"); }),
            "Conexión perdida");
}

}  // namespace
}  // namespace library_remote_test
