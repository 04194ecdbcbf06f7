// The SQL the library chooses by driver, line by line as it is sent.
#include <gtest/gtest.h>

#include "library/driver_statements.h"

using gnlibre::Lineas;

// The whole name is compared without regard to case, so MSSQL2 gets nothing although it begins
// with a known name. An unknown or empty driver yields an empty list, not an error. Both sets of
// statements make the session read dates day first.
TEST(SentenciasAlConectar, SqlServerAndOracleInAnyLetterCaseOthersNone) {
  const Lineas sqlServer{u"SET NOCOUNT OFF", u"SET DATEFORMAT dmy"};
  const Lineas oracle{u"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'"};
  struct Case {
    const char16_t* driver;
    Lineas expected;
  };
  for (const Case& c : {Case{u"MSSQL", sqlServer}, Case{u"mssql", sqlServer}, Case{u"MsSql", sqlServer},
                        Case{u"ORA", oracle}, Case{u"Ora", oracle}, Case{u"ASA", {}}, Case{u"SQLITE", {}},
                        Case{u"PG", {}}, Case{u"", {}}, Case{u"MSSQL2", {}}}) {
    // Lists are equal only with the same lines in the same order, so swapping the two SQL Server
    // statements would fail.
    EXPECT_EQ(gnlibre::SentenciasAlConectar(c.driver), c.expected);
  }
}

// The new text goes after the old one with a carriage return and line feed between them. The cast
// is needed because SQL Server does not allow + on its older text column types. User and program
// columns are upper-cased and right-trimmed, whereas the parameters are only upper-cased, so
// trailing blanks in them are not removed by the statement.
TEST(LineasActualizacionLog, SqlServerConcatenatesWithPlusAndCasts) {
  EXPECT_EQ(gnlibre::LineasActualizacionLog(u"MSSQL"),
            (Lineas{u" UPDATE GN_DLOGE SET ",
                    u" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ",
                    u" WHERE COD_EMPR = :PSM_COD_EMPR ", u"   AND RMT_LOGP = :PIN_RMT_LOGP ",
                    u"   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ",
                    u"   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ",
                    u"   AND RMT_THRD = :PIN_RMT_THRD "}));
}

// Unlike SentenciasAlConectar, this choice depends on letter case: "mssql" gets the pipes. A
// caller has to pass the driver name in capitals to obtain the SQL Server form.
TEST(LineasActualizacionLog, OtherDriversConcatenateWithPipesAndTheDriverIsComparedExactly) {
  const Lineas pipes{u" UPDATE GN_DLOGE SET ",
                     u" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ",
                     u" WHERE COD_EMPR = :PSM_COD_EMPR ",
                     u"   AND RMT_LOGP = :PIN_RMT_LOGP ",
                     u"   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ",
                     u"   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ",
                     u"   AND RMT_THRD = :PIN_RMT_THRD "};
  // Apart from the TXT_ERRO line the statement is the same for each driver, so the same parameters
  // can be bound whichever form is chosen.
  for (const char16_t* driver : {u"ORA", u"mssql", u"PG", u"SQLITE", u""})
    EXPECT_EQ(gnlibre::LineasActualizacionLog(driver), pipes);
}

// Two lines are added, one in the column list and one in the values, each opening with its own
// comma. They must come as a pair: the ten common columns become eleven, and the values have to
// match them one for one.
TEST(LineasInsercionLog, OracleAlsoWritesTheEntryNumber) {
  EXPECT_EQ(
      gnlibre::LineasInsercionLog(u"ORA"),
      (Lineas{u" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ",
              u"                       COD_EMPR, RMT_LOGP, COD_USUA, ",
              u"                       COD_PROG, FEC_PROC, ", u"                       RMT_THRD, TXT_ERRO  ",
              u", RMT_ERRO ", u") ", u" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ",
              u"         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ",
              u"         :PST_COD_PROG, :PDT_FEC_PROC, ", u"         :PIN_RMT_THRD, :PST_TXT_ERRO  ",
              u", :PIN_RMT_ERRO ", u") "}));
}

// The same statement without the two RMT_ERRO lines, so :PIN_RMT_ERRO does not exist in it and
// must not be bound.
TEST(LineasInsercionLog, OtherDriversLeaveTheEntryNumberToTheDatabase) {
  const Lineas plain{u" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ",
                     u"                       COD_EMPR, RMT_LOGP, COD_USUA, ",
                     u"                       COD_PROG, FEC_PROC, ",
                     u"                       RMT_THRD, TXT_ERRO  ",
                     u") ",
                     u" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ",
                     u"         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ",
                     u"         :PST_COD_PROG, :PDT_FEC_PROC, ",
                     u"         :PIN_RMT_THRD, :PST_TXT_ERRO  ",
                     u") "};
  // "Ora" stands among the others because the comparison is exact here too; only "ORA" brings in
  // the entry number.
  for (const char16_t* driver : {u"MSSQL", u"Ora", u"PG", u"SQLITE"})
    EXPECT_EQ(gnlibre::LineasInsercionLog(driver), plain);
}
