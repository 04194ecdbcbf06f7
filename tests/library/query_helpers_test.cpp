// Query helpers of the general library: re-query of direct queries (SQLite and PostgreSQL) and
// of client data sets (an in-process application server), WHERE clause, ordering, grid columns.
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasnap/echo_app_server.h"
#include "framework/SClientDataSet.h"
#include "framework/SDCOMConnection.h"
#include "library/log_db_fixture.h"
#include "platform/datasnap/apartment.h"
#include "platform/datasnap/class_registry.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/data_module.h"
#include "platform/vcl/db_grid.h"

namespace {

using ole::Variant;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The fallback text matches none of the expected messages, so a call that raises nothing fails
// with a readable difference. Exceptions outside the rtl::Exception family are not caught here.
std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const rtl::Exception& e) {
    return rtl::ToUtf8(e.Message());
  }
  return "(nothing raised)";
}

// A direct query over PRUEBA_RC: Ana, Luis (company 1, 2012), Marta (1, 2013), Otro (2, 2012).
class DirectQuery : public LogDbTest {
 protected:
  // The parameters get their types here, before any value, because ReConsultar converts incoming
  // values to the declared type. The ORDER BY in the query makes the name lists comparable as
  // sequences.
  void SetUp() override {
    LogDbTest::SetUp();
    db_->execute("CREATE TABLE PRUEBA_RC (EMPR SMALLINT, ANO INTEGER, NOMBRE VARCHAR(20))");
    Row(1, 2012, "Ana");
    Row(1, 2012, "Luis");
    Row(1, 2013, "Marta");
    Row(2, 2012, "Otro");
    query_.SetName(u"QryPrueba");
    query_.SetConnection(database_.get());
    query_.SQL().Add(u"SELECT NOMBRE FROM PRUEBA_RC WHERE EMPR = :P_EMPR AND ANO = :P_ANO ORDER BY NOMBRE");
    query_.ParamByName(u"P_EMPR").SetDataType(data::ftSmallint);
    query_.ParamByName(u"P_ANO").SetDataType(data::ftInteger);
  }

  // The name is pasted between quotes as it is, so it must not contain an apostrophe.
  void Row(int empr, int ano, const std::string& nombre) {
    db_->execute("INSERT INTO PRUEBA_RC VALUES (" + std::to_string(empr) + ", " + std::to_string(ano) +
                 ", '" + nombre + "')");
  }
  // Opened for company 1 and 2012, on its last record.
  void OpenFor2012() {
    query_.ParamByName(u"P_EMPR").SetAsSmallInt(1);
    query_.ParamByName(u"P_ANO").SetAsInteger(2012);
    query_.Open();
    // Leaving the first record lets a test see whether ReConsultar moves the cursor back.
    query_.Last();
  }
  // The names from the cursor on (the cursor moves).
  std::vector<std::string> NamesFromCursor() {
    // Reading starts wherever the cursor stands. After OpenFor2012 it would return only "Luis", so
    // a full list also proves that the cursor was moved back.
    std::vector<std::string> names;
    for (; !query_.Eof(); query_.Next())
      names.push_back(rtl::ToUtf8(query_.FieldByName(u"NOMBRE")->AsString()));
    return names;
  }
  // Each entry is one item of the SQL list, which may itself contain line breaks.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < query_.SQL().Count(); ++i) lines.push_back(rtl::ToUtf8(query_.SQL()[i]));
    return lines;
  }

  TDtmGnLibre lib_;
  framework::SQuery query_;
};

// Whether the query ran again is read from its rows: Beto is inserted while the query is open, so
// he appears only after a new run. Values are compared with the current parameters by position,
// and text such as "2012" equals the number. An empty value list always runs the query.
TEST_P(DirectQuery, RunsAgainOnlyWhenTheValuesChangeOrItMust) {
  const std::vector<std::string> notRun = {"Ana", "Luis"};  // Beto arrives after the first open
  const std::vector<std::string> run2012 = {"Ana", "Beto", "Luis"};
  const std::vector<std::string> run2013 = {"Marta"};
  struct Case {
    const char* name;
    bool closed;
    // May be shorter than the parameter list. A Null or Empty entry forces a new run but leaves
    // its parameter alone: {1, Null} still returns the rows of 2012.
    std::vector<Variant> values;
    // Without a value the call leaves out the last argument, which tests its default; that default
    // must behave like false.
    std::optional<bool> force;
    std::vector<std::string> want;
  } cases[] = {
      {"same values", false, {1, 2012}, std::nullopt, notRun},
      {"same values as text", false, {u"1", u"2012"}, std::nullopt, notRun},
      {"a matching first value alone", false, {1}, std::nullopt, notRun},
      {"second value changed", false, {1, 2013}, std::nullopt, run2013},
      {"a Null value never matches", false, {1, Variant::Null()}, std::nullopt, run2012},
      {"an Empty value never matches", false, {Variant(), 2012}, std::nullopt, run2012},
      {"no values", false, {}, std::nullopt, run2012},
      {"closed always opens", true, {1, 2012}, std::nullopt, run2012},
      {"forced", false, {1, 2012}, true, run2012},
      {"not forced", false, {1, 2012}, false, notRun},
      {"forced with new values", false, {1, 2013}, true, run2013},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the row added by the previous case, so that every case opens on Ana and Luis alone.
    db_->execute("DELETE FROM PRUEBA_RC WHERE NOMBRE = 'Beto'");
    // The query has to be open before Beto is inserted; the other way round, every case would show
    // him and prove nothing.
    OpenFor2012();
    Row(1, 2012, "Beto");
    if (c.closed) query_.Close();
    if (c.force)
      lib_.ReConsultar(query_, c.values, *c.force);
    else
      lib_.ReConsultar(query_, c.values);
    ASSERT_TRUE(query_.Active());
    // This holds even when nothing was run again: the cursor was on the last record and has to
    // return to the first.
    EXPECT_EQ(query_.RecNo(), 1) << "on the first record";
    EXPECT_EQ(NamesFromCursor(), c.want);
    query_.Close();
  }
}

// With two values for three parameters, the last one has never been given a value. The message
// counts parameters from 1 and names the query by its component name.
TEST_P(DirectQuery, NullInputParameterStopsBeforeOpening) {
  query_.SQL().SetStrings(
      0, u"SELECT NOMBRE FROM PRUEBA_RC WHERE EMPR = :P_EMPR AND ANO = :P_ANO AND NOMBRE <> :P_NOMBRE");
  query_.ParamByName(u"P_NOMBRE").SetDataType(data::ftString);
  EXPECT_EQ(Message([&] {
              lib_.ReConsultar(query_, {1, 2013});
            }),
            "No se ha asignado el parámetro 3 de la consulta QryPrueba");
  EXPECT_FALSE(query_.Active());
  // The check comes after the assignment, so a refused call still leaves the new values in the
  // parameters.
  EXPECT_EQ(query_.ParamByName(u"P_ANO").AsInteger(), 2013) << "the values are assigned first";
  // No row is called "nadie", so the extra condition is satisfied without removing Marta.
  lib_.ReConsultar(query_, {1, 2013, u"nadie"});
  EXPECT_THAT(NamesFromCursor(), ElementsAre("Marta"));
}

// The variant types are checked because a year kept as text could still find the row. Conversion
// follows the type declared in SetUp: 16 bits for the company, 32 for the year.
TEST_P(DirectQuery, TextForANumberIsConverted) {
  lib_.ReConsultar(query_, {u"1", u"2013"});
  EXPECT_EQ(query_.ParamByName(u"P_ANO").Value().VarType(), ole::varInteger);
  EXPECT_EQ(query_.ParamByName(u"P_EMPR").Value().VarType(), ole::varSmallint);
  EXPECT_THAT(NamesFromCursor(), ElementsAre("Marta"));
}

// The query is open before the first two failures, so finding it inactive shows that ReConsultar
// closed it before the error and did not reopen it with the old values.
TEST_P(DirectQuery, FailuresLeaveItClosed) {
  OpenFor2012();
  EXPECT_THROW(lib_.ReConsultar(query_, {1, u"abc"}), rtl::EVariantError);
  EXPECT_FALSE(query_.Active());

  // The first two values match the open query, but a third value has no parameter to go to, and
  // that is an error rather than being ignored.
  OpenFor2012();
  EXPECT_THROW(lib_.ReConsultar(query_, {1, 2012, 3}), rtl::EListError);
  EXPECT_FALSE(query_.Active());

  // Here the values are acceptable and the failure comes from the database when the query opens.
  query_.SQL().SetStrings(0, u"SELECT NOMBRE FROM NO_EXISTE WHERE EMPR = :P_EMPR AND ANO = :P_ANO");
  EXPECT_THROW(lib_.ReConsultar(query_, {1, 2012}), rtl::EDatabaseError);
  EXPECT_FALSE(query_.Active());
}

// The text is cut where ORDER BY begins and the new ordering is added as an item of its own. The
// part before the cut becomes a single item, which is why the three-line query comes back with its
// line breaks inside one string and the blank before ORDER survives. A blank ordering adds no
// item.
TEST_P(DirectQuery, VerOrdenReplacesTheOrdering) {
  struct Case {
    const char* name;
    std::vector<const char16_t*> text;
    const char16_t* ordering;
    std::vector<std::string> wantLines;
    std::vector<std::string> wantNames;
  } cases[] = {
      {"replaced",
       {u"SELECT NOMBRE FROM PRUEBA_RC ORDER BY NOMBRE"},
       u"NOMBRE DESC",
       {"SELECT NOMBRE FROM PRUEBA_RC ", " ORDER BY NOMBRE DESC"},
       {"Otro", "Marta", "Luis", "Ana"}},
      {"removed by a blank ordering",
       {u"SELECT NOMBRE FROM PRUEBA_RC WHERE EMPR = 2 ORDER BY NOMBRE"},
       u"   ",
       {"SELECT NOMBRE FROM PRUEBA_RC WHERE EMPR = 2 "},
       {"Otro"}},
      {"added",
       {u"SELECT NOMBRE FROM PRUEBA_RC"},
       u"NOMBRE",
       {"SELECT NOMBRE FROM PRUEBA_RC", " ORDER BY NOMBRE"},
       {"Ana", "Luis", "Marta", "Otro"}},
      {"found in any letter case",
       {u"SELECT NOMBRE FROM PRUEBA_RC", u"WHERE EMPR = 1", u"order by NOMBRE DESC"},
       u"NOMBRE",
       {"SELECT NOMBRE FROM PRUEBA_RC\r\nWHERE EMPR = 1\r\n", " ORDER BY NOMBRE"},
       {"Ana", "Luis", "Marta"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    query_.SQL().Clear();
    for (const char16_t* line : c.text) query_.SQL().Add(line);
    query_.Open();
    lib_.VerOrden(query_, c.ordering);
    EXPECT_EQ(Lines(), c.wantLines);
    ASSERT_TRUE(query_.Active());
    EXPECT_EQ(NamesFromCursor(), c.wantNames);
  }
}

// The text is replaced before opening and is not restored on failure. A later Open would meet the
// same bad column until VerOrden is called with a valid ordering.
TEST_P(DirectQuery, VerOrdenKeepsTheNewTextWhenTheOpenFails) {
  query_.SQL().SetText(u"SELECT NOMBRE FROM PRUEBA_RC ORDER BY NOMBRE");
  EXPECT_THROW(lib_.VerOrden(query_, u"NO_EXISTE"), rtl::EDatabaseError);
  EXPECT_FALSE(query_.Active());
  EXPECT_THAT(Lines(), ElementsAre("SELECT NOMBRE FROM PRUEBA_RC ", " ORDER BY NO_EXISTE"));
}

// The TEST_P bodies above run only through this instantiation, once for each database it supplies.
INSTANTIATE_LOG_DB_TEST(DirectQuery);

// Registration, connection and removal must all use this same id, since it is how the connection
// finds the server class.
constexpr char16_t kProgId[] = u"ZGnLibreTest.Server";

// A client data set on the employees provider of an in-process application server.
class ClientDataSet : public ::testing::Test {
 protected:
  // The server class is registered before the connection is given its name. The data set then
  // reaches the provider through that connection.
  void SetUp() override {
    datasnap::ClassRegistry::Register(kProgId, u"",
                                      [] { return std::make_unique<datasnap_test::EchoAppServer>(); });
    connection_.SetServerName(kProgId);
    cds_.SetName(u"CdsPrueba");
    cds_.SetRemoteServer(&connection_);
    cds_.SetProviderName(u"DtsPEmpl");
  }
  // Undone in reverse order: the data set lets go of the connection, the connection of the server,
  // and only then is the class removed.
  void TearDown() override {
    cds_.Close();
    connection_.Close();
    datasnap::ClassRegistry::Unregister(kProgId, u"");
  }

  // Counts the requests for records and not the rows: the first query below returns two rows and
  // counts as one. The question travels over the same connection as the data.
  int RecordsServed() { return connection_.Invoke(u"RecordsServed").AsInteger(); }

  // Members are destroyed in reverse order of declaration, so the apartment outlives the
  // connection, and the connection outlives the data set that points to it.
  datasnap::TCoInitializer apartment_;
  framework::SDCOMConnection connection_{nullptr};
  framework::SClientDataSet cds_;
  TDtmGnLibre lib_;
};

// The server's counter shows each decision: 1 after the first open, still 1 for equal values, 2
// when forced and 3 when the company changes.
TEST_F(ClientDataSet, ReConsultarAsksTheProviderOnlyWhenNeeded) {
  cds_.Params().CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput);
  cds_.Params().CreateParam(data::ftInteger, u"PIN_ANO", data::ptInput);
  lib_.ReConsultar(cds_, {1, 2012});
  EXPECT_EQ(RecordsServed(), 1);
  EXPECT_EQ(cds_.RecordCount(), 2);
  cds_.Last();
  lib_.ReConsultar(cds_, {1, 2012});
  EXPECT_EQ(RecordsServed(), 1);
  EXPECT_EQ(cds_.RecNo(), 1);
  lib_.ReConsultar(cds_, {1, 2012}, true);
  EXPECT_EQ(RecordsServed(), 2);
  lib_.ReConsultar(cds_, {2, 2012});
  EXPECT_EQ(RecordsServed(), 3);
  EXPECT_EQ(cds_.FieldByName(u"NOM_EMPL")->AsString(), u"MARÍA ROJAS");
}

// An output parameter may stay without a value, but it still takes up a position. That is why the
// missing year is reported as parameter 3 and not 2, and the check stops the call before the
// provider is asked.
TEST_F(ClientDataSet, OnlyInputParametersMustHaveAValue) {
  cds_.Params().CreateParam(data::ftSmallint, u"PSM_COD_EMPR", data::ptInput);
  cds_.Params().CreateParam(data::ftString, u"PST_SALIDA", data::ptOutput);
  cds_.Params().CreateParam(data::ftInteger, u"PIN_ANO", data::ptInput);
  EXPECT_EQ(Message([&] { lib_.ReConsultar(cds_, {1}); }),
            "No se ha asignado el parámetro 3 de la consulta CdsPrueba");
  EXPECT_FALSE(cds_.Active());
  EXPECT_EQ(RecordsServed(), 0);
  // Values are matched by position, so the output parameter needs an Empty placeholder for 2012 to
  // reach the year.
  lib_.ReConsultar(cds_, {1, Variant(), 2012});
  EXPECT_TRUE(cds_.Active());
}

// The declared type decides when it has a conversion of its own, and it may be replaced: a word
// becomes a 32-bit integer and currency becomes a float. For the remaining types the value's type
// wins, so a 64-bit parameter given 5 ends as ftInteger. The 16-bit case wraps: 70000 - 65536 =
// 4464.
TEST_F(ClientDataSet, ValuesAreAssignedByTheParametersDeclaredType) {
  struct Case {
    const char* name;
    data::TFieldType declared;
    Variant value;
    data::TFieldType wantType;
    Variant wantValue;
  } cases[] = {
      {"text from a number", data::ftString, 42, data::ftString, u"42"},
      {"fixed text", data::ftFixedChar, 7, data::ftFixedChar, u"7"},
      {"16 bits keeps the low bits", data::ftSmallint, 70000, data::ftSmallint, rtl::SmallInt{4464}},
      {"32 bits from text", data::ftInteger, u"15", data::ftInteger, 15},
      {"word as 32 bits", data::ftWord, rtl::SmallInt{5}, data::ftInteger, 5},
      {"float from local text", data::ftFloat, u"1,5", data::ftFloat, 1.5},
      {"currency as float", data::ftCurrency, 2, data::ftFloat, 2.0},
      {"date", data::ftDate, ole::VarFromDateTime(45292), data::ftDate, ole::VarFromDateTime(45292)},
      {"date-time from a number", data::ftDateTime, 45292.5, data::ftDateTime, ole::VarFromDateTime(45292.5)},
      {"other declared type: by the value's", data::ftBoolean, true, data::ftBoolean, true},
      {"undeclared 16 bits", data::ftUnknown, rtl::SmallInt{3}, data::ftSmallint, rtl::SmallInt{3}},
      {"undeclared text", data::ftUnknown, u"texto", data::ftString, u"texto"},
      {"undeclared float", data::ftUnknown, 2.25, data::ftFloat, 2.25},
      {"undeclared date", data::ftUnknown, ole::VarFromDateTime(45292), data::ftDateTime,
       ole::VarFromDateTime(45292)},
      {"64 bits stays a variant", data::ftUnknown, rtl::Int64{1} << 40, data::ftLargeint,
       rtl::Int64{1} << 40},
      {"memo takes the value's type", data::ftMemo, u"nota", data::ftString, u"nota"},
      {"64-bit declared, 32-bit value", data::ftLargeint, 5, data::ftInteger, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cds_.Close();
    // An assignment can change a parameter's type, so each case needs a newly created one rather
    // than what the previous case left.
    cds_.Params().Clear();
    cds_.Params().CreateParam(c.declared, u"P_VALOR", data::ptInput);
    lib_.ReConsultar(cds_, {c.value});
    const data::TParam& param = cds_.Params()[0];
    EXPECT_EQ(param.DataType(), c.wantType);
    // The stored width matters as well as the value: 5 kept in 16 bits and 5 kept in 32 bits
    // differ only here.
    EXPECT_EQ(param.Value().VarType(), c.wantValue.VarType());
    EXPECT_TRUE(param.Value() == c.wantValue) << rtl::ToUtf8(ole::VarToStr(param.Value()));
  }
}

// This is a plain text search, not a parser. The result starts at the first WHERE, even inside
// NOWHERE, and ends one character before the first GROUP BY or ORDER BY. That one character is
// normally a blank; after a CR LF it is the LF, so the CR stays. Two blanks inside ORDER  BY hide
// it from the search, and a WHERE that comes only after ORDER BY yields nothing.
TEST_F(ClientDataSet, SentenciaWhere) {
  struct Case {
    const char16_t* command;
    const char16_t* want;
  } cases[] = {
      {u"SELECT * FROM T WHERE A = 1", u"WHERE A = 1"},
      {u"SELECT * FROM T WHERE A = 1\r\n", u"WHERE A = 1\r\n"},
      {u"select * from t where a = 1", u"where a = 1"},
      {u"SELECT * FROM T WHERE A=1 GROUP BY B ORDER BY B", u"WHERE A=1"},
      {u"SELECT * FROM T WHERE A=1 ORDER BY B", u"WHERE A=1"},
      {u"SELECT * FROM T WHERE A=1 order by B group by C", u"WHERE A=1"},
      {u"SELECT * FROM T WHERE A=1\r\nORDER BY B", u"WHERE A=1\r"},
      {u"SELECT * FROM T WHERE A=1 ORDER  BY B", u"WHERE A=1 ORDER  BY B"},
      {u"SELECT * FROM T WHERE A IN (SELECT B FROM U WHERE C = 1) ORDER BY A",
       u"WHERE A IN (SELECT B FROM U WHERE C = 1)"},
      {u"SELECT NOWHERE FROM T", u"WHERE FROM T"},
      {u"SELECT * FROM T", u""},
      {u"SELECT * FROM T ORDER BY A", u""},
      {u"SELECT * FROM T ORDER BY A WHERE", u""},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::ToUtf8(c.command));
    cds_.SetCommandText(c.command);
    EXPECT_EQ(lib_.SentenciaWhere(cds_), c.want);
  }
}

TEST(NumeroColumna, PositionOfTheFirstColumnShowingTheField) {
  TDtmGnLibre lib;
  auto grid = rtl::CreateUnowned<vcl::TDBGrid>();
  EXPECT_THROW(lib.NumeroColumna(*grid, u"COD_EMPL"), rtl::EListError);
  for (const char16_t* field : {u"COD_EMPL", u"NOM_EMPL", u"FEC_ASIG", u"COD_EMPL"})
    grid->Columns().Add()->SetFieldName(field);
  EXPECT_EQ(lib.NumeroColumna(*grid, u"FEC_ASIG"), 2);
  EXPECT_EQ(lib.NumeroColumna(*grid, u"COD_EMPL"), 0);
  EXPECT_THROW(lib.NumeroColumna(*grid, u"fec_asig"), rtl::EListError);
  EXPECT_THROW(lib.NumeroColumna(*grid, u"VAL_INSI"), rtl::EListError);
}

// Data modules of the application and the data sets they own, removed again after each test.
class BuscarDataset : public ::testing::Test {
 protected:
  ~BuscarDataset() override {
    for (rtl::TComponent* module : modules_) vcl::Application()->RemoveComponent(module).reset();
  }
  vcl::TDataModule* AppModule(const char16_t* name) {
    auto* module = rtl::Create<vcl::TDataModule>(vcl::Application());
    module->SetName(name);
    modules_.push_back(module);
    return module;
  }
  static data::TClientDataSet* DataSetIn(rtl::TComponent* owner, const char16_t* name) {
    auto* dataSet = rtl::Create<data::TClientDataSet>(owner);
    dataSet->SetName(name);
    return dataSet;
  }

  TDtmGnLibre lib_;
  std::vector<rtl::TComponent*> modules_;
};

// No lookup happens in these two cases: the data set given is the one returned, whether its
// owner's name lacks an underscore or it has no owner at all.
TEST_F(BuscarDataset, OwnerWithoutUnderscoreGivesTheDataSetItself) {
  data::TClientDataSet* dataSet = DataSetIn(AppModule(u"DtmEmpleados"), u"CdsEmpl");
  EXPECT_EQ(lib_.BuscarDataset(dataSet), dataSet);
  data::TClientDataSet alone;
  EXPECT_EQ(lib_.BuscarDataset(&alone), &alone) << "no owner";
}

TEST_F(BuscarDataset, OwnerWithUnderscoreIsLookedUpInTheApplication) {
  data::TClientDataSet* live = DataSetIn(AppModule(u"DtmEmpl_1"), u"CdsEmpl");
  // Another module of the same name, not the application's, holds the data set given.
  auto copy = rtl::CreateUnowned<vcl::TDataModule>();
  copy->SetName(u"DtmEmpl_1");
  data::TClientDataSet* given = DataSetIn(copy.get(), u"CdsEmpl");
  EXPECT_EQ(lib_.BuscarDataset(given), live);

  data::TClientDataSet* other = DataSetIn(copy.get(), u"CdsOtro");
  EXPECT_EQ(lib_.BuscarDataset(other), nullptr) << "the application's module has no CdsOtro";

  rtl::Create<vcl::TDataModule>(modules_.front())->SetName(u"CdsNoDataSet");
  data::TClientDataSet* mismatch = DataSetIn(copy.get(), u"CdsNoDataSet");
  EXPECT_THROW(lib_.BuscarDataset(mismatch), rtl::EInvalidCast);
}

TEST_F(BuscarDataset, OwnerUnknownToTheApplication) {
  auto module = rtl::CreateUnowned<vcl::TDataModule>();
  module->SetName(u"DtmSuelto_2");
  data::TClientDataSet* dataSet = DataSetIn(module.get(), u"CdsEmpl");
  EXPECT_THAT(Message([&] { lib_.BuscarDataset(dataSet); }), ::testing::HasSubstr("DtmSuelto_2"));
}

}  // namespace
