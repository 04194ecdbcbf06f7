// The library's server operations over HTTP, against insignias-server as a child process: the
// same answers as in process, the server's texts carried back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/data/client_data_set.h"
#include "remote_fixture.h"
#include "server_process.h"

namespace library_remote_test {
namespace {

using ole::Variant;

// Members are built in this order because each needs the one before: the server is started on the
// database's path and the session logs in at the server's address. Destruction runs in reverse, so
// the session closes before the server object goes.
class OverHttpTest : public ::testing::Test {
 protected:
  datasnap::TCoInitializer apartment_;
  RemoteDatabase db_;
  run_test::ServerProcess server_{db_.path()};
  ServerSession demo_{db_, u"demo", server_.address()};
  TDtmGnLibre library_;
};

TEST_F(OverHttpTest, CleanUpLookupsAndDiviPol) {
  // The stored user has a trailing space and the program is in lower case, while the clean-up is
  // asked for in capitals. Both rows must still be deleted.
  const std::string key = "1, " + std::to_string(demo_.session) + ", 'demo ', 'zinscalc'";
  db_.Exec(
      "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
      "RMT_THRD, TXT_ERRO) VALUES ('demo', '2024-01-10 00:00:00', 'A', " +
      key + ", '2024-01-10 00:00:00', 0, 'error')");
  db_.Exec("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG) VALUES (" + key + ")");
  library_.LimpiarLogErrores(&demo_.connection, 1, demo_.session, u"DEMO", u"ZINSCALC");
  EXPECT_EQ(db_.Count("GN_DLOGE"), 0);
  EXPECT_EQ(db_.Count("GN_LOGPR"), 0);
  EXPECT_EQ(
      ErrorOf(
          [&] { library_.LimpiarRegistroProc(&demo_.connection, 1, demo_.session, u"otro", u"ZInsCalc"); }),
      "Error al Borrar el Registro del Proceso: EjecutarSQL: solo se borran las filas del usuario que inició "
      "sesión");

  rtl::String pais, dpto, mpio, loca;
  library_.LocalQuerys(&demo_.connection, Variant(57), Variant(5), Variant(1), Variant(9), pais, dpto, mpio,
                       loca);
  EXPECT_EQ(pais + u"/" + dpto + u"/" + mpio + u"/" + loca, u"Colombia/Antioquia/Medellín/NO EXISTE");

  data::TClientDataSet row;
  row.AddField(u"NOM_MPIO", data::ftString, 40);
  row.CreateDataSet();
  row.Append();
  // The same field is listed three times, so each name overwrites the one before: Colombia,
  // Antioquia and finally Medellín, which shows the order of writing.
  library_.DiviPol(&demo_.connection, row, {Variant(57), Variant(5), Variant(1)},
                   {u"NOM_MPIO", u"NOM_MPIO", u"NOM_MPIO"});
  EXPECT_EQ(row.FieldByName(u"NOM_MPIO")->AsString(), u"Medellín");
}

}  // namespace
}  // namespace library_remote_test
