// The library data module: its components and settings, its own connection and the session
// statements its after-connect event runs.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/Ugnproce.h"
#include "library/log_db_fixture.h"
#include "platform/rtl/exceptions.h"
#include "rtl/temp_drive.h"

namespace {

TEST(DataModule, ComponentsAndFieldsStartAsDeclared) {
  TDtmGnLibre lib;
  EXPECT_EQ(lib.Name(), u"DtmGnLibre");
  EXPECT_EQ(lib.CdsRptErrores->Name(), u"CdsRptErrores");
  EXPECT_EQ(lib.QryGnDlogeIns->Name(), u"QryGnDlogeIns");
  ASSERT_NE(lib.CdsRptErrores->FindField(u"TXT_ERRO"), nullptr);
  EXPECT_EQ(lib.CdsRptErrores->FindField(u"TXT_ERRO")->DataType(), data::ftString);
  EXPECT_EQ(lib.CdsRptErrores->FindField(u"TXT_ERRO")->Size(), 1024);
  ASSERT_NE(lib.CdsRptErrorAux->FindField(u"TEX_EROR"), nullptr);
  EXPECT_EQ(lib.CdsRptErrorAux->FindField(u"TEX_EROR")->DataType(), data::ftMemo);
  EXPECT_FALSE(lib.CdsRptErrores->Active()) << "InicLog creates the list";

  EXPECT_FALSE(lib.DBGnLibre->LoginPrompt());
  EXPECT_FALSE(lib.DBGnLibre->STransac());
  EXPECT_EQ(lib.DBGnLibre->SIsolationLevel(), 0);
  EXPECT_FALSE(lib.DBGnLibre->Connected());
  EXPECT_EQ(lib.DBGnLibre->FormatOptions().MapRules,
            (std::vector<dac::TADMapRule>{{data::ftBCD, data::ftFloat},
                                          {data::ftFMTBcd, data::ftFloat},
                                          {data::ftTimeStamp, data::ftDateTime},
                                          {data::ftWideString, data::ftString}}));
  EXPECT_EQ(lib.QryGnProgr->Connection(), lib.DBGnLibre);
  EXPECT_EQ(lib.QryInsGnDlogeCache->Connection(), lib.DBGnLibre);
  EXPECT_TRUE(lib.QryInsGnDlogeCache->CachedUpdates());
  EXPECT_EQ(lib.QryInsGnDlogeCache->AutoIncFields(), u"RMT_ERRO");

  EXPECT_EQ(lib.gSmCodigoEmpresa, 0);
  EXPECT_FALSE(lib.gBoIndErro);
  EXPECT_FALSE(lib.gBoBanderasAbierto);
  EXPECT_FALSE(lib.gTxArcErro.IsOpen());
  EXPECT_EQ(lib.gQrTemporalB, nullptr);
  EXPECT_EQ(lib.gDtsProvider, nullptr);
  EXPECT_TRUE(lib.gStCodUsua.empty());
  EXPECT_TRUE(lib.gStCodProg.empty());
  EXPECT_EQ(lib.gInRmtLogP, 0);
  EXPECT_TRUE(lib.gDataIB.IsEmpty());
}

TEST(DataModule, OwnsItsComponentsInDeclaredOrder) {
  TDtmGnLibre lib;
  const std::u16string names[] = {u"QryPais",
                                  u"QryDpto",
                                  u"QryMpio",
                                  u"QryLoca",
                                  u"CdsRptErrores",
                                  u"RptErrores",
                                  u"frxDtsErrorres",
                                  u"frxDtsGnEmpre",
                                  u"CdsRptErrorAux",
                                  u"QryTemporal",
                                  u"QryInsGnDloge",
                                  u"DBGnLibre",
                                  u"QryUpdGnDloge",
                                  u"QryGnProgr",
                                  u"QryGnDloge",
                                  u"frxDtsGnDloge",
                                  u"QryInsGnDlogeCache",
                                  u"QryGnDlogeCount",
                                  u"QryGnDlogeIns"};
  ASSERT_EQ(lib.ComponentCount(), static_cast<int>(std::size(names)));
  for (int i = 0; i < lib.ComponentCount(); ++i) {
    EXPECT_EQ(lib.Components(i)->Name(), names[i]);
    EXPECT_EQ(lib.Components(i)->Owner(), &lib);
  }
  EXPECT_EQ(lib.FindComponent(u"QryPais"), lib.QryPais);
  EXPECT_EQ(lib.FindComponent(u"dbgnlibre"), lib.DBGnLibre);
  EXPECT_EQ(lib.FindComponent(u"RptErrores"), lib.RptErrores);

  // The report's data sets under the names its layout uses; the company's until the report runs.
  EXPECT_EQ(lib.frxDtsErrorres->UserName(), u"CdsRptErrores");
  EXPECT_EQ(lib.frxDtsErrorres->DataSet(), lib.CdsRptErrores);
  EXPECT_EQ(lib.frxDtsGnDloge->UserName(), u"QryGnDloge");
  EXPECT_EQ(lib.frxDtsGnDloge->DataSet(), lib.QryGnDloge);
  EXPECT_EQ(lib.frxDtsGnEmpre->UserName(), u"QryGnEmpre");
  EXPECT_EQ(lib.frxDtsGnEmpre->DataSet(), nullptr);
  EXPECT_EQ(lib.RptErrores->DataSet(u"CdsRptErrores"), lib.CdsRptErrores);
  EXPECT_EQ(lib.RptErrores->DataSet(u"QryGnDloge"), lib.QryGnDloge);
  EXPECT_EQ(lib.RptErrores->DataSet(u"QryGnEmpre"), nullptr);
}

TEST(DataModule, AnOwnerKeepsAndFreesIt) {
  auto owner = rtl::CreateUnowned<rtl::TComponent>();
  TDtmGnLibre* lib = rtl::Create<TDtmGnLibre>(owner.get());
  EXPECT_EQ(owner->FindComponent(u"DtmGnLibre"), lib);
  EXPECT_EQ(lib->Owner(), owner.get());
}

// Runs against each database driver given as the parameter, whose name also goes into the
// definitions file as DriverID.
class DataModuleDb : public LogDbTest {
 protected:
  // A connection-definitions file holding this test's database under the alias "prueba".
  void WriteDefinitions() {
    // The stream closes at the end of the function, so the file is complete before a test
    // connects.
    std::ofstream ini(drive_.Root() / "connections.ini");
    ini << "[prueba]\nDriverID=" << GetParam() << "\n";
    for (const auto& [name, value] : params()) ini << name << "=" << value << "\n";
  }

  // Order matters: definitions_ builds its path from drive_, so drive_ must be declared first. The
  // variable is set before the file exists; a test that needs the file calls WriteDefinitions.
  rtl::testing::TempDrive drive_;
  rtl::testing::ScopedEnv definitions_{"INSIGNIAS_CONNECTIONS", (drive_.Root() / "connections.ini").string()};
};

TEST_P(DataModuleDb, OwnConnectionTakesTheSessionAliasDefinition) {
  WriteDefinitions();
  framework::gStAliasCnx = u"prueba";
  TDtmGnLibre lib;
  framework::SDatabase& db = lib.ConectarDBGnLibre();
  framework::gStAliasCnx.clear();
  EXPECT_EQ(&db, lib.DBGnLibre);
  EXPECT_TRUE(db.Connected());
  EXPECT_EQ(db.DriverName(), rtl::FromUtf8(GetParam()));
  lib.QryTemporal->SQL().Add(u"SELECT COUNT(*) AS N FROM GN_PROGR");
  lib.QryTemporal->Open();
  EXPECT_EQ(lib.QryTemporal->FieldByName(u"N")->AsInteger(), 2);
}

// The file defines only "prueba", so the alias "otra" finds no section. EXPECT_THROW lets the test
// go on after the exception, so the alias is still cleared.
TEST_P(DataModuleDb, OwnConnectionWithoutDefinitionFailsClearly) {
  WriteDefinitions();
  framework::gStAliasCnx = u"otra";
  TDtmGnLibre lib;
  EXPECT_THROW(lib.ConectarDBGnLibre(), rtl::EDatabaseError);
  framework::gStAliasCnx.clear();
  EXPECT_FALSE(lib.DBGnLibre->Connected());
}

// No definitions file is written here, so the connection can succeed only with the parameters
// copied from the fixture's database.
TEST_P(DataModuleDb, OwnConnectionKeepsParametersAlreadyGiven) {
  TDtmGnLibre lib;
  lib.DBGnLibre->Params() = database_->Params();
  EXPECT_TRUE(lib.ConectarDBGnLibre().Connected());
}

// The table is made through the fixture's db_ and read through the module. Without the mapping
// rules the numeric, timestamp and text columns could arrive as other field types. 2.5 is exact in
// binary, so it can be compared for equality.
TEST_P(DataModuleDb, TypesAreMappedAsTheLibraryReadsThem) {
  db_->execute("CREATE TABLE T_TIPOS (N NUMERIC(10,2), D TIMESTAMP, S VARCHAR(10))");
  db_->execute("INSERT INTO T_TIPOS VALUES (2.5, '2024-01-02 03:04:05', 'abc')");
  TDtmGnLibre lib;
  lib.DBGnLibre->Params() = database_->Params();
  lib.QryTemporal->SQL().Add(u"SELECT N, D, S FROM T_TIPOS");
  // ConectarDBGnLibre is not called in this test; opening the query is enough to connect.
  lib.QryTemporal->Open();
  EXPECT_EQ(lib.QryTemporal->FieldByName(u"N")->DataType(), data::ftFloat);
  EXPECT_EQ(lib.QryTemporal->FieldByName(u"N")->AsFloat(), 2.5);
  EXPECT_EQ(lib.QryTemporal->FieldByName(u"D")->DataType(), data::ftDateTime);
  EXPECT_EQ(lib.QryTemporal->FieldByName(u"S")->DataType(), data::ftString);
}

// The after-connect event runs the driver's session statements on the connection that connected;
// SQLite and PostgreSQL have none. A connection named as another driver after connecting shows
// that the statements run on it, and that their error reaches the caller.
TEST_P(DataModuleDb, AfterConnectRunsTheDriversStatementsOnTheSender) {
  TDtmGnLibre lib;
  lib.DBGnLibre->Params() = database_->Params();
  ASSERT_TRUE(lib.ConectarDBGnLibre().Connected());
  for (const char16_t* driver : {u"ASA", u"SQLITE", u"PG"}) {
    lib.DBGnLibre->SetDriverName(driver);
    EXPECT_NO_THROW(lib.DBGnLibreAfterConnect(lib.DBGnLibre)) << rtl::ToUtf8(driver);
  }
  for (const char16_t* driver : {u"mssql", u"Ora"}) {
    lib.DBGnLibre->SetDriverName(driver);
    EXPECT_THROW(lib.DBGnLibreAfterConnect(lib.DBGnLibre), rtl::EDatabaseError) << rtl::ToUtf8(driver);
  }
}

// A parameterised test runs only once it is instantiated, so without this line none of the
// DataModuleDb tests would run.
INSTANTIATE_LOG_DB_TEST(DataModuleDb);

}  // namespace
