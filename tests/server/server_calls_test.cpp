// The application server's methods as the module calls them, on both databases, through the
// local server object and over HTTP alike: login, rights, EjecutarSQL, DiviPol, Progreso.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/datasnap/late_bound_call.h"
#include "platform/ole/var_type.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server_fixture.h"

namespace server_test {
namespace {

using datasnap::Invoke;
using ole::Variant;

struct Answer {
  int status;
  Variant output;
  rtl::String error;
};

// A three-argument call: (input, output, error text) by reference.
Answer Call3(datasnap::IAppServer& server, rtl::StringView method, Variant input) {
  Variant output = ole::VarArrayCreate(0, -1), error = rtl::String();
  const auto status = Invoke(server, method, {&input, &output, &error}).AsInteger();
  return {status, output, error.AsString()};
}

std::string Text(const rtl::String& s) { return rtl::ToUtf8(s); }

class ServerCalls : public ServerTest {
 protected:
  // A registry row and an error-log row of a session.
  void LeaveRunTraces(rtl::Integer session, const char* user, int company = 1) {
    const auto s = std::to_string(session), c = std::to_string(company);
    db_->Exec(
        "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, "
        "NUM_RGPR) "
        "VALUES (" +
        s + ", " + c + ", 1001, 'Ana', 1, '" + user + "', 'ZInsCalc', 2)");
    db_->Exec(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
        "FEC_PROC, "
        "RMT_THRD, TXT_ERRO) VALUES ('x', '2024-01-01 00:00:00', 'A', " +
        c + ", " + s + ", '" + user + "', 'ZInsCalc', '2024-01-01 00:00:00', 1, 'error')");
    db_->Exec("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) VALUES (" + c + ", " + s +
              ", '" + user + "', 'ZInsCalc')");
  }
  std::int64_t Rows(const char* table, rtl::Integer session) {
    const char* column = std::string_view(table) == "GN_RGPRO" ? "RMT_IPRO" : "RMT_LOGP";
    return db_->Scalar(std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + column + " = " +
                       std::to_string(session));
  }
};

TEST_P(ServerCalls, LoginAnswersTheSessionTheUserTypeAndTheCompanyName) {
  auto server = NewObject();
  Variant record = LoginRecord(u"DEMO ", kDemoPassword, 1), output = ole::VarArrayCreate(0, -1),
          error = rtl::String(u"previo");
  ASSERT_EQ(Invoke(*server, u"ProgramLogin", {&record, &output, &error}).AsInteger(), 0);
  ASSERT_TRUE(output.IsArray());
  EXPECT_EQ(ole::VarType(output[0]), ole::varInteger);
  EXPECT_GT(output[0].AsInteger(), 0);
  EXPECT_EQ(output[1].AsString(), u"ADM");
  EXPECT_EQ(output[2].AsString(), u"Empresa Uno");
  EXPECT_EQ(error.AsString(), u"");
  // The record comes back without its password.
  EXPECT_EQ(record[2].AsString(), u"");
  EXPECT_EQ(record[1].AsString(), u"DEMO ");
  // Every login is a new session.
  EXPECT_NE(LogIn(*server, u"demo", kDemoPassword, 1), output[0].AsInteger());
}

TEST_P(ServerCalls, LoginRefusesWrongUsersPasswordsAndCompanies) {
  struct Case {
    const char16_t* user;
    const char16_t* password;
    rtl::Integer company;
    const char* says;
  };
  const Case cases[] = {
      {u"demo", u"otra-clave", 1, "Usuario o contraseña incorrectos"},
      {u"nadie", kDemoPassword, 1, "Usuario o contraseña incorrectos"},
      {u"inactivo", kDemoPassword, 1, "Usuario o contraseña incorrectos"},
      {u"otro", kOtherPassword, 1, "no tiene acceso a la empresa 1"},
  };
  auto server = NewObject();
  for (const auto& c : cases) {
    const auto answer = Call3(*server, u"ProgramLogin", LoginRecord(c.user, c.password, c.company));
    EXPECT_EQ(answer.status, 1) << Text(c.user);
    EXPECT_NE(Text(answer.error).find(c.says), std::string::npos) << Text(answer.error);
    // Never a hint of the password.
    EXPECT_EQ(Text(answer.error).find(Text(c.password)), std::string::npos);
  }
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM SV_SESIO"), 0);
}

TEST_P(ServerCalls, LoginRefusesOversizedFieldsBeforeLookingAnythingUp) {
  const rtl::String huge(1 << 20, u'x');
  auto with = [](rtl::Integer index, Variant value) {
    auto record = LoginRecord(u"demo", kDemoPassword, 1);
    record[index] = std::move(value);
    return record;
  };
  const struct {
    const char* name;
    Variant record;
    const char* says;
  } cases[] = {
      {"a user name of a megabyte", with(1, Variant(huge)), "usuario tiene más de 64"},
      {"a long password", with(2, Variant(rtl::String(2000, u'p'))), "contraseña tiene más de 1024"},
      {"a long program", with(5, Variant(huge)), "programa tiene más de 255"},
      {"a list for the alias", with(0, ole::VarArrayOf({Variant(huge)})), "alias no puede ser una lista"},
      {"ten elements",
       ole::VarArrayOf({Variant(u"A"), Variant(u"demo"), Variant(kDemoPassword), Variant(u"ADM"),
                        Variant(rtl::Integer{1}), Variant(u"P"), Variant(u"h"), Variant(u"L"), Variant(u"N"),
                        Variant(u"de más")}),
       "más de 9 elementos"},
  };
  auto server = NewObject();
  for (const auto& c : cases) {
    const auto answer = Call3(*server, u"ProgramLogin", c.record);
    EXPECT_EQ(answer.status, 1) << c.name;
    EXPECT_NE(Text(answer.error).find(c.says), std::string::npos) << c.name << ": " << Text(answer.error);
  }
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM SV_SESIO"), 0);
  // Refused unread: the right password still logs in at once, whatever the throttle would do.
  EXPECT_GT(LogIn(*server, u"demo", kDemoPassword, 1), 0);
}

TEST_P(ServerCalls, OnlyLoginAndTheClockAnswerBeforeALogin) {
  auto server = NewObject();
  const double now = rtl::Now();
  const auto clock = Invoke(*server, u"BuscarFechaServidor");
  EXPECT_EQ(ole::VarType(clock), ole::varDate);
  EXPECT_LT(std::fabs(clock.AsDouble() - now), 60.0 / 86400);

  for (const char16_t* method : {u"Procesar", u"Progreso", u"EjecutarSQL", u"DiviPol"}) {
    Variant input = ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(rtl::Integer{1})}), output, error;
    try {
      Invoke(*server, method, {&input, &output, &error});
      ADD_FAILURE() << Text(method) << " answered before login";
    } catch (const rtl::Exception& e) {
      EXPECT_NE(std::string(e.what()).find("No ha iniciado sesión"), std::string::npos) << e.what();
    }
  }
  data::TParams params;
  EXPECT_THROW(server->GetRecords(u"DtsPTemporal", u"select * from gn_paise", params), rtl::Exception);
  // A refused login leaves the object as it was: still nothing answers.
  EXPECT_EQ(Call3(*server, u"ProgramLogin", LoginRecord(u"demo", u"mala", 1)).status, 1);
  EXPECT_THROW(Call3(*server, u"DiviPol", ole::VarArrayOf({Variant(rtl::Integer{57})})), rtl::Exception);
}

TEST_P(ServerCalls, UnknownMethodsAndWrongArgumentCountsRaise) {
  auto server = LoggedIn(u"demo", kDemoPassword, 1);
  EXPECT_THROW(Invoke(*server, u"BorrarTodo"), rtl::Exception);
  Variant one;
  EXPECT_THROW(Invoke(*server, u"Progreso", {&one}), rtl::Exception);
}

TEST_P(ServerCalls, EjecutarSqlRunsTheThreeCleanUpsOfTheCallersOwnSession) {
  rtl::Integer session = 0;
  auto server = LoggedIn(u"demo", kDemoPassword, 1, &session);
  LeaveRunTraces(session, "demo ");
  const Variant company = rtl::SmallInt{1}, number = session;
  // The log statements get user and program trimmed and upper-cased; the registry's unchanged.
  EXPECT_EQ(
      Call3(*server, u"EjecutarSQL",
            ole::VarArrayOf({Variant(kDeleteLog), company, number, Variant(u"DEMO"), Variant(u"ZINSCALC")}))
          .status,
      0);
  EXPECT_EQ(Rows("GN_DLOGE", session), 0);
  const auto header = Call3(
      *server, u"EjecutarSQL",
      ole::VarArrayOf({Variant(kDeleteLogHeader), company, number, Variant(u"DEMO"), Variant(u"ZINSCALC")}));
  EXPECT_EQ(header.status, 0) << Text(header.error);
  EXPECT_EQ(header.output[0].AsInteger(), 1);
  EXPECT_EQ(Rows("GN_LOGPR", session), 0);
  // UPPER (COD_USUA) = UPPER ('demo') does not match the stored 'demo ' on every database,
  // so the registry row is written without the blank here.
  db_->Exec("UPDATE GN_RGPRO SET COD_USUA = 'demo'");
  EXPECT_EQ(Call3(*server, u"EjecutarSQL",
                  ole::VarArrayOf(
                      {Variant(kDeleteRegistry), company, number, Variant(u"demo"), Variant(u"ZInsCalc")}))
                .status,
            0);
  EXPECT_EQ(Rows("GN_RGPRO", session), 0);
}

TEST_P(ServerCalls, AUserCodeWithLettersBeyondAsciiLogsInAndCleansUpInAnyLetterCase) {
  // The user types "peña"; the tables hold the code as it was once written.
  for (const char* stored : {"PEÑA ", "peña", "Peña"}) {
    SCOPED_TRACE(stored);
    db_->Exec(
        std::string("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, PAS_HASH, TIP_USUA, ACT_ESTA) SELECT '") +
        stored + "', 'Peña', PAS_HASH, 'ADM', 'A' FROM GN_USUAR WHERE COD_USUA = 'demo'");
    db_->Exec(std::string("INSERT INTO GN_USEMP (COD_USUA, COD_EMPR) VALUES ('") + stored + "', 1)");
    auto server = NewObject();
    const rtl::Integer session = LogIn(*server, u"peña", kDemoPassword, 1);
    ASSERT_GT(session, 0);
    LeaveRunTraces(session, stored);
    // The registry's statement trims neither side (see above).
    db_->Exec("UPDATE GN_RGPRO SET COD_USUA = RTRIM(COD_USUA)");
    const Variant company = rtl::SmallInt{1}, number = session;
    // What the library sends: the log's codes trimmed and upper-cased, the registry's as given.
    for (const auto& [statement, user] :
         {std::pair{kDeleteLog, u"PEÑA"}, std::pair{kDeleteLogHeader, u"PEÑA"},
          std::pair{kDeleteRegistry, u"peña"}}) {
      const auto answer =
          Call3(*server, u"EjecutarSQL",
                ole::VarArrayOf({Variant(statement), company, number, Variant(user), Variant(u"ZInsCalc")}));
      EXPECT_EQ(answer.status, 0) << Text(answer.error);
    }
    EXPECT_EQ(Rows("GN_DLOGE", session), 0);
    EXPECT_EQ(Rows("GN_LOGPR", session), 0);
    EXPECT_EQ(Rows("GN_RGPRO", session), 0);
    db_->Exec(
        "DELETE FROM GN_USEMP WHERE COD_EMPR = 1 AND NOT COD_USUA IN ('demo', 'otro', 'tercero', "
        "'inactivo')");
    db_->Exec("DELETE FROM GN_USUAR WHERE NOM_USUA = 'Peña'");
  }
}

TEST_P(ServerCalls, EjecutarSqlRefusesEverythingElseAndChangesNothing) {
  rtl::Integer mine = 0, theirs = 0;
  auto server = LoggedIn(u"demo", kDemoPassword, 1, &mine);
  auto third = LoggedIn(u"tercero", kThirdPassword, 1, &theirs);
  LeaveRunTraces(mine, "demo");
  LeaveRunTraces(theirs, "tercero");
  const Variant one = rtl::SmallInt{1};
  struct Case {
    rtl::String statement;
    Variant company, number, user;
    const char* says;
  };
  const Case cases[] = {
      {u"DELETE FROM GN_DLOGE", one, mine, u"DEMO", "no permitida"},
      {rtl::String(kDeleteLog) + u"; DELETE FROM GN_USUAR", one, mine, u"DEMO", "no permitida"},
      {rtl::String(kDeleteLog) + u" OR 1 = 1", one, mine, u"DEMO", "no permitida"},
      {u"SELECT * FROM GN_USUAR", one, mine, u"DEMO", "no permitida"},
      {u"DROP TABLE GN_DLOGE", one, mine, u"DEMO", "no permitida"},
      {kDeleteLog, one, mine, u"TERCERO", "usuario que inició sesión"},
      {kDeleteLog, one, theirs, u"DEMO", "no es del usuario"},
      {kDeleteLog, Variant(rtl::SmallInt{2}), mine, u"DEMO", "no está autorizada"},
      {kDeleteLog, Variant(u"1 OR 1=1"), mine, u"DEMO", "deben ser números"},
  };
  for (const auto& c : cases) {
    const auto answer =
        Call3(*server, u"EjecutarSQL",
              ole::VarArrayOf({Variant(c.statement), c.company, c.number, c.user, Variant(u"ZINSCALC")}));
    EXPECT_EQ(answer.status, 1) << Text(c.statement);
    EXPECT_NE(Text(answer.error).find(c.says), std::string::npos) << Text(answer.error);
  }
  EXPECT_EQ(Call3(*server, u"EjecutarSQL", Variant(u"DELETE FROM GN_DLOGE")).status, 1);
  for (auto session : {mine, theirs}) {
    EXPECT_EQ(Rows("GN_DLOGE", session), 1);
    EXPECT_EQ(Rows("GN_LOGPR", session), 1);
    EXPECT_EQ(Rows("GN_RGPRO", session), 1);
  }
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM GN_USUAR"), 4);
}

TEST_P(ServerCalls, DiviPolNamesEachLevelWithinTheOnesAbove) {
  auto server = LoggedIn(u"demo", kDemoPassword, 1);
  auto codes = [](std::initializer_list<int> values) {
    std::vector<Variant> v;
    for (int x : values) v.emplace_back(static_cast<rtl::Integer>(x));
    return ole::VarArrayOf(v);
  };
  auto names = [](const Answer& a) {
    std::vector<std::string> out;
    for (int i = 0; i <= ole::VarArrayHighBound(a.output); ++i) out.push_back(Text(a.output[i].AsString()));
    return out;
  };
  auto full = Call3(*server, u"DiviPol", codes({57, 5, 1, 3}));
  ASSERT_EQ(full.status, 0) << Text(full.error);
  EXPECT_EQ(names(full), (std::vector<std::string>{"Colombia", "Antioquia", "Medellín", "El Poblado"}));
  EXPECT_EQ(names(Call3(*server, u"DiviPol", codes({57, 5, 1, 0}))),
            (std::vector<std::string>{"Colombia", "Antioquia", "Medellín", ""}));
  EXPECT_EQ(names(Call3(*server, u"DiviPol", codes({57, 0}))),
            (std::vector<std::string>{"Colombia", "NO EXISTE"}));
  EXPECT_EQ(names(Call3(*server, u"DiviPol", codes({58, 5, 1, 9}))),
            (std::vector<std::string>{"NO EXISTE", "NO EXISTE", "NO EXISTE", "NO EXISTE"}));
  EXPECT_EQ(Call3(*server, u"DiviPol", codes({1, 2, 3, 4, 5})).status, 1);
  const auto text = Call3(*server, u"DiviPol", ole::VarArrayOf({Variant(u"57; DROP TABLE GN_PAISE")}));
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.error, u"");
}

TEST_P(ServerCalls, ProgresoAnswersOnlyForTheCallersCompaniesAndSessions) {
  rtl::Integer mine = 0, theirs = 0;
  auto server = LoggedIn(u"demo", kDemoPassword, 1, &mine);
  LoggedIn(u"tercero", kThirdPassword, 1, &theirs);
  const auto idle = Call3(*server, u"Progreso", ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(mine)}));
  ASSERT_EQ(idle.status, 0) << Text(idle.error);
  ASSERT_EQ(ole::VarArrayHighBound(idle.output), 2);
  EXPECT_EQ(idle.output[0].AsInteger(), 0);
  EXPECT_EQ(idle.output[2].AsInteger(), 0);
  const auto other_company =
      Call3(*server, u"Progreso", ole::VarArrayOf({Variant(rtl::Integer{2}), Variant(mine)}));
  EXPECT_EQ(other_company.status, 1);
  EXPECT_NE(Text(other_company.error).find("empresa 2"), std::string::npos);
  EXPECT_EQ(Call3(*server, u"Progreso", ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(theirs)})).status,
            1);
}

TEST_P(ServerCalls, ProcesarRefusesARecordForAnotherUserCompanyOrSession) {
  rtl::Integer mine = 0, theirs = 0;
  auto server = LoggedIn(u"demo", kDemoPassword, 1, &mine);
  LoggedIn(u"tercero", kThirdPassword, 1, &theirs);
  auto record = [&](rtl::Integer company, rtl::Integer session, rtl::StringView user,
                    rtl::StringView statement) {
    return ole::VarArrayOf({Variant(company), Variant(1001.0), Variant(kJanuaryFirst), Variant(kJanuaryFirst),
                            Variant(kJanuaryLast), Variant(false), Variant(rtl::Integer{-1}),
                            Variant(session), Variant(user), Variant(statement), Variant(rtl::Integer{0})});
  };
  struct Case {
    Variant input;
    const char* says;
  };
  const Case cases[] = {
      {record(2, mine, u"demo", kEmployeeStatement), "empresa 2"},
      {record(1, theirs, u"demo", kEmployeeStatement), "no es del usuario"},
      {record(1, mine, u"tercero", kEmployeeStatement), "usuario"},
      {Variant(u"no es un registro"), "11 elementos"},
      {record(1, mine, u"demo", rtl::String(kEmployeeStatement) + u"; DELETE FROM BI_EMPLE"),
       "Sentencia rechazada"},
      {record(1, mine, u"demo", u"DELETE FROM BI_EMPLE WHERE COD_EMPR = :P_COD_EMPR"), "Sentencia rechazada"},
      {record(1, mine, u"demo", u"ATTACH DATABASE '/tmp/x.db' AS x"), "Sentencia rechazada"},
      {record(1, mine, u"demo", u"SELECT COD_USUA AS COD_EMPL FROM GN_USUAR WHERE 1 = :P_COD_EMPR"),
       "Sentencia rechazada"},
      {record(1, mine, u"demo", rtl::String(kEmployeeStatement) + u" -- x"), "Sentencia rechazada"},
      {record(1, mine, u"demo", u"SELECT COD_EMPL FROM BI_EMPLE"), ":P_COD_EMPR"},
  };
  for (const auto& c : cases) {
    const auto answer = Call3(*server, u"Procesar", c.input);
    EXPECT_EQ(answer.status, 1);
    EXPECT_NE(Text(answer.error).find(c.says), std::string::npos) << Text(answer.error);
  }
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM BP_LIQIN"), 0);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM GN_RGPRO"), 0);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM GN_DLOGE"), 0);
  EXPECT_EQ(db_->Scalar("SELECT COUNT(*) FROM BI_EMPLE"), 3);
}

INSTANTIATE_ALL_WAYS(ServerCalls);

}  // namespace
}  // namespace server_test
