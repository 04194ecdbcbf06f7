// SClientDataSet with a provider: its rows come from the application server through its
// connection, with the command text and parameters; its own fields keep their settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasnap/echo_app_server.h"
#include "framework/SClientDataSet.h"
#include "framework/SDCOMConnection.h"
#include "ole/variant_test_support.h"
#include "platform/datasnap/apartment.h"
#include "platform/datasnap/class_registry.h"

namespace framework {
namespace {

using ole::Variant;

constexpr char16_t kProgId[] = u"ZSClientTest.Server";

// Each test gets its own connection and data set, and the server class is registered only while
// the test runs. Nothing is connected in the set-up, so a test can still change the server or
// provider name before opening.
class RemoteDataSet : public ::testing::Test {
 protected:
  void SetUp() override {
    datasnap::ClassRegistry::Register(kProgId, u"",
                                      [] { return std::make_unique<datasnap_test::EchoAppServer>(); });
    connection_.SetServerName(kProgId);
    cds_.SetRemoteServer(&connection_);
    cds_.SetProviderName(u"DtsPEmpl");
  }
  // The data set is closed before the connection it fetches through, and the class is unregistered
  // last, once nothing uses it.
  void TearDown() override {
    cds_.Close();
    connection_.Close();
    datasnap::ClassRegistry::Unregister(kProgId, u"");
  }

  // Asks the server object behind the same connection, so the count covers what this test has
  // fetched.
  int RecordsServed() { return connection_.Invoke(u"RecordsServed").AsInteger(); }

  // Declared first, so the apartment is entered before the connection is constructed and left only
  // after it is destroyed.
  datasnap::TCoInitializer apartment_;
  SDCOMConnection connection_{nullptr};
  SClientDataSet cds_;
};

TEST_F(RemoteDataSet, OpenFetchesTheProvidersRowsWithTheParameters) {
  // A new data set starts with no company and without audit fields, before anything is fetched.
  EXPECT_EQ(cds_.Company(), 0);
  EXPECT_FALSE(cds_.SAuditFields());
  cds_.Params().CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput).SetAsSmallInt(1);
  cds_.Open();  // connects the closed connection
  EXPECT_TRUE(connection_.Connected());
  ASSERT_EQ(cds_.RecordCount(), 2);
  // No fields were added beforehand, so type, required flag and size come from the server's
  // packet.
  EXPECT_EQ(cds_.FieldByName(u"COD_EMPL")->DataType(), data::ftFloat);
  EXPECT_TRUE(cds_.FieldByName(u"COD_EMPL")->Required());
  EXPECT_EQ(cds_.FieldByName(u"NOM_EMPL")->Size(), 40);
  EXPECT_EQ(cds_.FieldByName(u"COD_EMPL")->AsFloat(), 1001);
  EXPECT_EQ(cds_.FieldByName(u"NOM_EMPL")->AsString(), u"ANA PÉREZ");
  // 45292 is January 1, 2024 as a day serial.
  EXPECT_EQ(cds_.FieldByName(u"FEC_ASIG")->AsDateTime(), 45292);
  EXPECT_EQ(cds_.FieldByName(u"VAL_INSI")->AsCurrency(), (rtl::Currency{1234500}));
  cds_.Next();
  EXPECT_EQ(cds_.FieldByName(u"COD_EMPL")->AsFloat(), 1002);
}

TEST_F(RemoteDataSet, ReopeningFetchesAgainWithTheParametersAsTheyAreThen) {
  // The reference is kept across Close and used again, so this test also relies on closing not
  // rebuilding the parameter list.
  data::TParam& company = cds_.Params().CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput);
  company.SetAsSmallInt(1);
  cds_.Open();
  EXPECT_EQ(cds_.RecordCount(), 2);
  cds_.Close();
  company.SetAsSmallInt(2);
  cds_.Open();
  ASSERT_EQ(cds_.RecordCount(), 1);
  EXPECT_EQ(cds_.FieldByName(u"NOM_EMPL")->AsString(), u"MARÍA ROJAS");
  EXPECT_TRUE(cds_.FieldByName(u"FEC_ASIG")->IsNull());
  // One fetch for each Open: the second opening did not reuse the rows of company 1.
  EXPECT_EQ(RecordsServed(), 2);
}

TEST_F(RemoteDataSet, SendsTheCommandTextAndParametersWithoutValues) {
  // The monitor's request: four typed input parameters, the last two without a value.
  cds_.SetProviderName(u"DtsPEcho");
  cds_.SetCommandText(u"select * from gn_paise");
  cds_.Params().CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput).SetAsSmallInt(3);
  cds_.Params().CreateParam(data::ftInteger, u"PIN_RMT_IPRO", data::ptInput).SetAsInteger(77);
  // Created but never given a value; it must still be sent, and the server reports it as (empty)
  // instead of leaving it out.
  cds_.Params().CreateParam(data::ftString, u"PST_COD_PROG", data::ptInput);
  cds_.Params().CreateParam(data::ftString, u"PST_COD_USUA", data::ptInput);
  cds_.Open();
  std::vector<std::u16string> seen;
  for (cds_.First(); !cds_.Eof(); cds_.Next())
    seen.push_back(cds_.FieldByName(u"NAME")->AsString() + u"=" + cds_.FieldByName(u"VALUE")->AsString());
  // ElementsAre checks number and order as well: the command text first, then the parameters in
  // the order they were created.
  EXPECT_THAT(seen,
              ::testing::ElementsAre(u"COMMAND=select * from gn_paise", u"PSM_COD_EMPR=3", u"PIN_RMT_IPRO=77",
                                     u"PST_COD_PROG=(empty)", u"PST_COD_USUA=(empty)"));
}

TEST_F(RemoteDataSet, PersistentFieldsBindByNameAndKeepTheirSettings) {
  // Lower case on purpose: the field binds to the packet's NOM_EMPL regardless of case.
  cds_.AddField(u"nom_empl", data::ftString, 40).SetDisplayLabel(u"Nombre Empleado");
  cds_.AddField(u"COD_EMPL", data::ftFloat).SetDisplayLabel(u"Código");
  cds_.Open();
  // The packet has more columns, such as FEC_ASIG, but once fields are declared only those are
  // present.
  EXPECT_EQ(cds_.FieldCount(), 2);
  EXPECT_EQ(cds_.FieldByName(u"NOM_EMPL")->DisplayLabel(), u"Nombre Empleado");
  EXPECT_EQ(cds_.FieldByName(u"COD_EMPL")->DisplayLabel(), u"Código");
  EXPECT_EQ(cds_.FieldByName(u"NOM_EMPL")->AsString(), u"ANA PÉREZ");
  cds_.Close();
  cds_.Open();
  // The label belongs to the declared field, so closing and reopening does not reset it.
  EXPECT_EQ(cds_.FieldByName(u"NOM_EMPL")->DisplayLabel(), u"Nombre Empleado");
}

TEST_F(RemoteDataSet, APersistentFieldThePacketLacksKeepsItClosed) {
  cds_.AddField(u"NOM_MPIO", data::ftString, 30);
  // Only the exception class is fixed here; the rest of the message is left free.
  EXPECT_THAT(ErrorOf([&] { cds_.Open(); }), ::testing::StartsWith("EDatabaseError: "));
  EXPECT_FALSE(cds_.Active());
}

TEST_F(RemoteDataSet, AProviderErrorReachesTheCallerAndLeavesItClosed) {
  cds_.SetProviderName(u"DtsPFail");
  EXPECT_EQ(ErrorOf([&] { cds_.Open(); }), "EDatabaseError: Fallo del proveedor DtsPFail");
  EXPECT_FALSE(cds_.Active());
  // The same data set is used again after the failure, so a failed Open has to leave it ready for
  // another attempt.
  cds_.SetProviderName(u"DtsPNada");
  EXPECT_EQ(ErrorOf([&] { cds_.Open(); }), "EDatabaseError: Proveedor desconocido: DtsPNada");
}

TEST_F(RemoteDataSet, WithoutAConnectionOrAProviderThereIsNoData) {
  SClientDataSet noServer;
  noServer.SetProviderName(u"DtsPEmpl");
  EXPECT_EQ(ErrorOf([&] { noServer.Open(); }), "EDatabaseError: Missing data provider or data packet");
  cds_.SetProviderName(u"");
  EXPECT_EQ(ErrorOf([&] { cds_.Open(); }), "EDatabaseError: Missing data provider or data packet");
  // Open normally connects by itself; here the missing provider is noticed first, so the server is
  // never contacted.
  EXPECT_FALSE(connection_.Connected());
}

TEST_F(RemoteDataSet, AConnectionThatCannotOpenKeepsItClosed) {
  connection_.SetServerName(u"ZNada.Nada");
  // This failure comes from creating the server object, so it arrives as EOleException and is not
  // turned into a database error.
  EXPECT_EQ(ErrorOf([&] { cds_.Open(); }), "EOleException: Clase no registrada: ZNada.Nada");
  EXPECT_FALSE(cds_.Active());
}

}  // namespace
}  // namespace framework
