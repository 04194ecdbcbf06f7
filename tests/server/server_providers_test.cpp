// The providers as the module reads them, on both databases, both ways in: the module's own
// statements work, rows stay within the caller's companies and sessions, and hostile command
// texts are refused before anything runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/data/params.h"
#include "platform/datasnap/late_bound_call.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server_fixture.h"

namespace server_test {
namespace {

using ole::Variant;

// Only the company varies here. The date range stays fixed at January, so two calls differ by
// company and statement, never by period.
data::TParams EmployeeParams(rtl::SmallInt company) {
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput).SetAsSmallInt(company);
  params.CreateParam(data::ftDate, u"P_FEC_INIC", data::ptInput).SetAsDate(kJanuaryFirst);
  params.CreateParam(data::ftDate, u"P_FEC_FINA", data::ptInput).SetAsDate(kJanuaryLast);
  return params;
}

// The program and user parameters are created without a value, and a lookup with them left that
// way still finds its row. Tests that want those filters set them afterwards through ParamByName,
// which needs the parameters to exist already.
data::TParams RegistryParams(rtl::SmallInt company, rtl::Integer session,
                             const char16_t* number = u"PIN_RMT_IPRO") {
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput).SetAsSmallInt(company);
  params.CreateParam(data::ftInteger, number, data::ptInput).SetAsInteger(session);
  params.CreateParam(data::ftString, u"PST_COD_PROG", data::ptInput);
  params.CreateParam(data::ftString, u"PST_COD_USUA", data::ptInput);
  return params;
}

// The set drops row order and repeated codes, so callers compare which employees came back, not
// how many rows. A missing column is recorded as a failure, but EXPECT_GE does not stop the
// function.
std::set<double> Codes(const data::DataPacket& packet) {
  std::set<double> codes;
  const int column = packet.fieldDefs.IndexOf(u"COD_EMPL");
  EXPECT_GE(column, 0);
  for (const auto& row : packet.rows) codes.insert(row.values.at(column).AsDouble());
  return codes;
}

std::string Message(const std::exception& e) { return e.what(); }

class ServerProviders : public ServerTest {
 protected:
  // The count of every table a hostile statement could touch, to show nothing changed.
  std::int64_t Footprint() {
    // Folding with 31 keeps each table's count apart, where a plain sum would let one table's gain
    // cancel another's loss: counts 2 and 3 give 2 * 31 + 3 = 65, but 3 and 2 give 95. The first
    // of the ten tables ends up weighted by 31^9, about 2.6e13, which fits 64 bits for small test
    // tables.
    std::int64_t total = 0;
    for (const char* table : {"GN_PAISE", "GN_DIVIP", "BI_EMPLE", "BP_ASINS", "GN_USUAR", "GN_USEMP",
                              "GN_RGPRO", "GN_DLOGE", "SV_CONEX", "SV_SESIO"})
      total = total * 31 + db_->Scalar(std::string("SELECT COUNT(*) FROM ") + table);
    return total;
  }
};

TEST_P(ServerProviders, TheEmployeeQueryListsTheCompanysEmployeesOfTheRange) {
  auto server = LoggedIn(u"demo", kDemoPassword, 1);
  const auto packet = server->GetRecords(u"DtsPQbe", kEmployeeStatement, EmployeeParams(1));
  EXPECT_EQ(Codes(packet), (std::set<double>{1001, 1002}));
  // ASSERT rather than EXPECT, because the next checks index fields 0 and 1 and must not run on a
  // shorter list.
  ASSERT_EQ(packet.fieldDefs.Count(), 3);
  EXPECT_EQ(packet.fieldDefs[1].Name(), u"NOM_EMPL");
  EXPECT_EQ(packet.fieldDefs[0].DataType(), data::ftFloat);
  const int name = packet.fieldDefs.IndexOf(u"APE_EMPL");
  // The accented surnames are compared as UTF-8, so a text decoded wrongly on either database or
  // on the way through the server shows up here, while the numeric codes above would not reveal
  // it.
  std::set<std::string> surnames;
  for (const auto& row : packet.rows) surnames.insert(rtl::ToUtf8(row.values[name].AsString()));
  EXPECT_EQ(surnames, (std::set<std::string>{"Pérez", "Gómez"}));
}

TEST_P(ServerProviders, TheFormsOtherQueriesAndTheLookupsWork) {
  db_->Exec(
      "INSERT INTO BP_OBARI (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_PERS, COD_OBES, COD_AREA, COD_OBAR, "
      "NOM_OBAR) VALUES ('x', '2024-01-01 00:00:00', 'A', 1, 'P', 'E', 'A', 'O', 'Objetivo')");
  // Period 2 goes in before period 1, so the order checked below comes from the statement's ORDER
  // BY and not from the order of insertion.
  db_->Exec(
      "INSERT INTO ED_EVALU (COD_EMPR, ANO_OMET, RMT_OMET, PER_IODO, TRI_MEST, COD_EMPL, PUN_EVAL) VALUES "
      "(1, 2024, 7, 2, 'II', 1001, 80)");
  db_->Exec(
      "INSERT INTO ED_EVALU (COD_EMPR, ANO_OMET, RMT_OMET, PER_IODO, TRI_MEST, COD_EMPL, PUN_EVAL) VALUES "
      "(1, 2024, 7, 1, 'I', 1001, 90)");
  auto server = LoggedIn(u"demo", kDemoPassword, 1);
  data::TParams company;
  company.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  EXPECT_EQ(
      server->GetRecords(u"DtsPBpObari", u"SELECT * FROM BP_OBARI WHERE COD_EMPR = :P_COD_EMPR", company)
          .rows.size(),
      1u);
  // The evaluation query takes the company parameter and two more, so it starts from the set
  // already built.
  auto evaluation = company;
  evaluation.CreateParam(data::ftInteger, u"P_ANO_OMET", data::ptInput).SetAsInteger(2024);
  evaluation.CreateParam(data::ftInteger, u"P_RMT_OMET", data::ptInput).SetAsInteger(7);
  const auto periods = server->GetRecords(u"DtsPEdEvalu",
                                          u"SELECT DISTINCT PER_IODO, TRI_MEST FROM ED_EVALU WHERE COD_EMPR "
                                          u"= :P_COD_EMPR AND ANO_OMET = :P_ANO_OMET "
                                          u"AND RMT_OMET = :P_RMT_OMET ORDER BY 1",
                                          evaluation);
  ASSERT_EQ(periods.rows.size(), 2u);
  // Row 0 is checked by its period and row 1 by its quarter. Together they show that the rows are
  // sorted and that the second column travels with the first.
  EXPECT_EQ(periods.rows[0].values[0].AsInteger(), 1);
  EXPECT_EQ(periods.rows[1].values[1].AsString(), u"II");

  data::TParams none;
  // This provider accepts a statement with no parameters at all, unlike DtsPQbe, which the next
  // test shows refusing one that lacks :P_COD_EMPR.
  const auto countries = server->GetRecords(u"DtsPTemporal", u"select * from gn_paise", none);
  ASSERT_EQ(countries.rows.size(), 1u);
  // The statement is written in lower case and selects *, yet the column is looked up by its
  // upper-case name and must be the second one.
  EXPECT_EQ(countries.fieldDefs.IndexOf(u"NOM_PAIS"), 1);
  EXPECT_EQ(
      server
          ->GetRecords(
              u"DtsPTemporal",
              u"select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0", none)
          .rows.size(),
      1u);
}

TEST_P(ServerProviders, AnotherCompanyIsRefusedAndCriteriaNeverReachIt) {
  auto server = LoggedIn(u"demo", kDemoPassword, 1);
  // ADD_FAILURE does not throw, so reaching it records that the call returned. The catch then
  // checks the text, since an exception raised for another reason would otherwise pass as the
  // refusal.
  try {
    server->GetRecords(u"DtsPQbe", kEmployeeStatement, EmployeeParams(2));
    ADD_FAILURE() << "company 2 answered";
  } catch (const rtl::Exception& e) {
    EXPECT_NE(Message(e).find("empresa 2 no está autorizada"), std::string::npos) << e.what();
  }
  // A criterion that widens the statement still sees company 1 only.
  const auto widened = server->GetRecords(
      u"DtsPQbe", rtl::String(kEmployeeStatement) + u" OR A.COD_EMPR = 2 OR 1 = 1", EmployeeParams(1));
  // OR binds looser than AND, so the appended 1 = 1 makes the condition true for each row it is
  // applied to. Getting 1001 and 1002 all the same shows that the company limit does not rest on
  // the statement's own WHERE.
  EXPECT_EQ(Codes(widened), (std::set<double>{1001, 1002}));
  data::TParams none;
  // Neither the text nor the parameters name a company here, so the limit to company 1 has to come
  // from the login.
  const auto lookup = server->GetRecords(u"DtsPTemporal", u"SELECT COD_EMPL, NOM_EMPL FROM BI_EMPLE", none);
  EXPECT_EQ(Codes(lookup), (std::set<double>{1001, 1002}));
  // A company-scoped provider needs its company parameter.
  try {
    // The message must name the missing parameter, which tells this refusal apart from the one for
    // a company that is not authorised.
    server->GetRecords(u"DtsPQbe", u"SELECT COD_EMPL FROM BI_EMPLE", none);
    ADD_FAILURE() << "a statement without the company answered";
  } catch (const rtl::Exception& e) {
    EXPECT_NE(Message(e).find(":P_COD_EMPR"), std::string::npos) << e.what();
  }
  // The same statement without parameters is answered under DtsPTemporal, so the unknown provider
  // name is what raises here.
  EXPECT_THROW(server->GetRecords(u"DtsPNoExiste", u"select * from gn_paise", none), rtl::Exception);
}

TEST_P(ServerProviders, HostileCommandTextsAreRefusedAndChangeNothing) {
  auto server = LoggedIn(u"demo", kDemoPassword, 1);
  const auto before = Footprint();
  const auto attached = std::filesystem::temp_directory_path() / "insignias-attached.db";
  // A file left by an earlier run would make the last check fail although nothing was attached
  // now.
  std::filesystem::remove(attached);
  const rtl::String statement(kEmployeeStatement);
  const rtl::String hostile[] = {
      statement + u"; DELETE FROM BI_EMPLE",
      statement + u" -- ; DELETE FROM BI_EMPLE",
      statement + u" /* ; */ ; DELETE FROM BI_EMPLE",
      u"DELETE FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR",
      u"UPDATE BI_EMPLE SET NOM_EMPL = 'x' WHERE COD_EMPR = :P_COD_EMPR",
      u"INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) SELECT 99, 'x' FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR",
      u"ATTACH DATABASE '" + rtl::FromUtf8(attached.string()) + u"' AS x",
      u"PRAGMA writable_schema = 1",
      u"SELECT COD_USUA AS COD_EMPL, PAS_HASH FROM GN_USUAR WHERE 1 = :P_COD_EMPR",
      u"SELECT * FROM SV_CONEX WHERE 1 = :P_COD_EMPR",
      u"SELECT A.COD_EMPL FROM BP_ASINS A WHERE A.COD_EMPR = :P_COD_EMPR UNION SELECT 1 FROM GN_USUAR",
      u"SELECT load_extension('/tmp/x.so') FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR",
      u"SELECT pg_sleep(5) FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR",
      u"SELECT * FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR FOR UPDATE",
      u"SELECT * INTO COPIA FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR",
  };
  for (const auto& text : hostile) {
    // Each text has its own try, so one that runs is reported by name and the rest are still
    // tested.
    try {
      server->GetRecords(u"DtsPQbe", text, EmployeeParams(1));
      ADD_FAILURE() << "ran: " << rtl::ToUtf8(text);
    } catch (const rtl::Exception& e) {
      // The text of the error matters: pg_sleep, for example, does not exist on SQLite, and a
      // plain database error for it would mean that the statement had reached the database.
      EXPECT_NE(Message(e).find("Sentencia rechazada"), std::string::npos)
          << rtl::ToUtf8(text) << " -> " << e.what();
    }
  }
  // An error alone does not prove that nothing ran, so the table counts are compared as well.
  // Attaching a database would not change those counts, hence the separate check for its file.
  EXPECT_EQ(Footprint(), before);
  EXPECT_FALSE(std::filesystem::exists(attached));
}

TEST_P(ServerProviders, TheRegistryShowsTheRowsOfTheCallersOwnSessionsOnly) {
  rtl::Integer mine = 0, earlier = 0, theirs = 0;
  // Only the first login's server is kept. The other two are made for the session numbers they
  // write to earlier and theirs, and the lookups below rely on those sessions still belonging to
  // their users after the returned objects are gone.
  auto server = LoggedIn(u"demo", kDemoPassword, 1, &mine);
  LoggedIn(u"demo", kDemoPassword, 1, &earlier);  // the worker thread's own login
  LoggedIn(u"tercero", kThirdPassword, 1, &theirs);
  // The rows differ only in session and user, so the counts below depend on whose session is asked
  // for and not on anything else in the row.
  for (auto [session, user] : {std::pair{mine, "demo"}, {earlier, "demo"}, {theirs, "tercero"}})
    db_->Exec(
        "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, "
        "NUM_RGPR) VALUES (" +
        std::to_string(session) + ", 1, 1001, 'Ana', 3, '" + user + "', 'ZInsCalc', 10)");
  // The command text is empty because this provider answers from its parameters.
  const auto own = server->GetRecords(u"DtsPGnRgpro", u"", RegistryParams(1, mine));
  ASSERT_EQ(own.rows.size(), 1u);
  EXPECT_EQ(own.rows[0].values[own.fieldDefs.IndexOf(u"NRO_REGI")].AsInteger(), 3);
  // An earlier session of the same user is visible from the current one: what counts is who owns
  // the session, not which login asks.
  EXPECT_EQ(server->GetRecords(u"DtsPGnRgpro", u"", RegistryParams(1, earlier)).rows.size(), 1u);
  // Another user's session: no rows, as if it had none; a text sent along is not run.
  EXPECT_EQ(
      server->GetRecords(u"DtsPGnRgpro", u"SELECT * FROM GN_USUAR", RegistryParams(1, theirs)).rows.size(),
      0u);
  auto filtered = RegistryParams(1, mine);
  // The stored program is 'ZInsCalc', so this value matches only if case and the trailing space
  // are ignored.
  filtered.ParamByName(u"PST_COD_PROG").SetAsString(u"zinscalc ");
  EXPECT_EQ(server->GetRecords(u"DtsPGnRgpro", u"", filtered).rows.size(), 1u);
  // The program filter is still set, so the filters add up: the session's single row belongs to
  // demo, and asking for tercero as well leaves none.
  filtered.ParamByName(u"PST_COD_USUA").SetAsString(u"tercero");
  EXPECT_EQ(server->GetRecords(u"DtsPGnRgpro", u"", filtered).rows.size(), 0u);
  // A company outside the login raises an error, whereas another user's session just gives no
  // rows.
  EXPECT_THROW(server->GetRecords(u"DtsPGnRgpro", u"", RegistryParams(2, mine)), rtl::Exception);
}

TEST_P(ServerProviders, TheErrorLogShowsTheCallersOwnSessionsOnly) {
  rtl::Integer mine = 0, theirs = 0;
  auto server = LoggedIn(u"demo", kDemoPassword, 1, &mine);
  LoggedIn(u"tercero", kThirdPassword, 1, &theirs);
  for (auto [session, user] : {std::pair{mine, "demo"}, {theirs, "tercero"}})
    db_->Exec(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
        "FEC_PROC, "
        "RMT_THRD, TXT_ERRO) VALUES ('x', '2024-01-01 00:00:00', 'A', 1, " +
        std::to_string(session) + ", '" + user +
        "', 'ZInsCalc', '2024-01-01 00:00:00', 1, '<b>1001:</b>  sin evaluación')");
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  params.CreateParam(data::ftInteger, u"PIN_RMT_LOGP", data::ptInput).SetAsInteger(mine);
  params.CreateParam(data::ftString, u"PST_COD_PROG", data::ptInput);
  const auto own = server->GetRecords(u"DtsPGnDloge", u"", params);
  ASSERT_EQ(own.rows.size(), 1u);
  // The markup, the double space and the accent must come back exactly as stored.
  EXPECT_EQ(own.rows[0].values[own.fieldDefs.IndexOf(u"TXT_ERRO")].AsString(),
            u"<b>1001:</b>  sin evaluación");
  // Only the session changes, so the empty answer cannot come from the other parameters.
  params.ParamByName(u"PIN_RMT_LOGP").SetAsInteger(theirs);
  EXPECT_EQ(server->GetRecords(u"DtsPGnDloge", u"", params).rows.size(), 0u);
}

// Rows go out while they are read: a statement that fails after many rows (on SQLite past the
// first pieces sent over HTTP) answers its error and none of the rows before it, and the
// connection then answers as before.
TEST_P(ServerProviders, AStatementThatFailsHalfwayAnswersItsErrorAndNoRows) {
  db_->Exec(
      "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, ACT_ESTA) WITH RECURSIVE N(I) AS "
      "(SELECT 0 UNION ALL SELECT I + 1 FROM N WHERE I < 399) SELECT 1, 5000 + I, 'Nombre de empleado', "
      "'Apellido de empleado', 'A' FROM N");
  auto server = LoggedIn(u"demo", kDemoPassword, 1);
  data::TParams params;
  params.CreateParam(data::ftSmallint, u"P_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  // The smallest 64-bit integer has no positive counterpart, so ABS of it fails. It is written as
  // a subtraction because 9223372036854775808 does not fit as a literal. In code order the 300
  // rows 5000 to 5299 come before the first failing one, 5300.
  const rtl::String failing =
      u"SELECT B.COD_EMPL, B.NOM_EMPL, B.APE_EMPL, CASE WHEN B.COD_EMPL >= 5300 THEN "
      u"ABS(-9223372036854775807 - 1) ELSE 0 END AS X FROM BI_EMPLE B WHERE B.COD_EMPR = :P_COD_EMPR "
      u"ORDER BY B.COD_EMPL";
  try {
    const auto packet = server->GetRecords(u"DtsPQbe", failing, params);
    ADD_FAILURE() << packet.rows.size() << " rows came back";
  } catch (const rtl::EDatabaseError& e) {
    // The two databases word this error differently, so either wording is accepted.
    EXPECT_THAT(Message(e), ::testing::ContainsRegex("overflow|out of range"));
  }
  // The same server object is used again, so leftovers of the broken answer would show here. The
  // 400 added employees are not expected in this result.
  EXPECT_EQ(Codes(server->GetRecords(u"DtsPQbe", kEmployeeStatement, EmployeeParams(1))),
            (std::set<double>{1001, 1002}));
}

// Without an instantiation gtest would run none of the TEST_P bodies above.
INSTANTIATE_ALL_WAYS(ServerProviders);

}  // namespace
}  // namespace server_test
