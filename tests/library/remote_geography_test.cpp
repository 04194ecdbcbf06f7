// LocalQuerys and DiviPol: place names from the lookups the module loads once through the
// server's "DtsPTemporal", and from the server's DiviPol written into a data set's fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/data/client_data_set.h"
#include "remote_fixture.h"

namespace library_remote_test {
namespace {

using ole::Variant;
using ::testing::ElementsAre;
using ::testing::StartsWith;

const Variant kNull = Variant::Null();

// Holds the four answers together so that one comparison covers them all. The braces in the case
// table follow the member order: country, department, municipality, locality.
struct Names {
  std::string pais, dpto, mpio, loca;
  bool operator==(const Names&) const = default;
};
// GoogleTest finds this function through the argument's namespace and uses it to print readable
// names when a comparison fails.
void PrintTo(const Names& n, std::ostream* os) {
  *os << "{" << n.pais << ", " << n.dpto << ", " << n.mpio << ", " << n.loca << "}";
}

class LocalQuerysTest : public RemoteLibraryTest {
 protected:
  Names Lookup(datasnap::TDCOMConnection* connection, const Variant& pais, const Variant& dpto,
               const Variant& mpio, const Variant& loca) {
    rtl::String nomPais = u"x", nomDpto = u"x", nomMpio = u"x", nomLoca = u"x";
    library_.LocalQuerys(connection, pais, dpto, mpio, loca, nomPais, nomDpto, nomMpio, nomLoca);
    return {rtl::ToUtf8(nomPais), rtl::ToUtf8(nomDpto), rtl::ToUtf8(nomMpio), rtl::ToUtf8(nomLoca)};
  }
  Names Lookup(const Variant& pais, const Variant& dpto, const Variant& mpio, const Variant& loca) {
    return Lookup(&demo_.connection, pais, dpto, mpio, loca);
  }
  std::vector<framework::SClientDataSet*> Lookups() {
    return {library_.QryPais, library_.QryDpto, library_.QryMpio, library_.QryLoca};
  }
};

// Each level is looked up with its full key. Department 5 exists under country 57 only, so codes
// 58, 5, 1 give "Venezuela" and then "NO EXISTE" twice. Locality differs from the other levels:
// null or 0 means none was given and yields an empty name, while an unknown code such as 9 yields
// "NO EXISTE".
TEST_F(LocalQuerysTest, NamesFromTheCachedRows) {
  const Variant p57{rtl::SmallInt{57}}, d5{rtl::SmallInt{5}}, m1{rtl::SmallInt{1}};
  struct Case {
    const char* what;
    Variant pais, dpto, mpio, loca;
    Names names;
  } cases[] = {
      {"null locality", p57, d5, m1, kNull, {"Colombia", "Antioquia", "Medellín", ""}},
      {"locality 0", p57, d5, m1, Variant(0), {"Colombia", "Antioquia", "Medellín", ""}},
      {"known locality", p57, d5, m1, Variant(3), {"Colombia", "Antioquia", "Medellín", "El Poblado"}},
      {"unknown locality", p57, d5, m1, Variant(9), {"Colombia", "Antioquia", "Medellín", "NO EXISTE"}},
      {"unknown country", Variant(99), d5, m1, kNull, {"NO EXISTE", "NO EXISTE", "NO EXISTE", ""}},
      {"department of another country",
       Variant(58),
       d5,
       m1,
       kNull,
       {"Venezuela", "NO EXISTE", "NO EXISTE", ""}},
      {"department without municipality",
       Variant(58),
       Variant(7),
       kNull,
       kNull,
       {"Venezuela", "Zulia", "NO EXISTE", ""}},
      {"codes 0, filtered out",
       Variant(0),
       Variant(0),
       Variant(0),
       Variant(0),
       {"NO EXISTE", "NO EXISTE", "NO EXISTE", ""}},
      {"null codes", kNull, kNull, kNull, kNull, {"NO EXISTE", "NO EXISTE", "NO EXISTE", ""}},
      {"codes as text",
       Variant(u"57"),
       Variant(u"5"),
       Variant(u"1"),
       Variant(u"3"),
       {"Colombia", "Antioquia", "Medellín", "El Poblado"}},
  };
  // The cases share one module, so the first one loads the lookups and the others are answered
  // from the same rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lookup(c.pais, c.dpto, c.mpio, c.loca), c.names);
  }
}

TEST_F(LocalQuerysTest, TheFirstCallLoadsTheLookupsThroughTheTemporalProvider) {
  // Command text, fields and labels can be read while the lookups are still closed, so the checks
  // up to the first Lookup call need no loaded rows.
  for (auto* qry : Lookups()) EXPECT_FALSE(qry->Active());
  EXPECT_EQ(library_.QryPais->CommandText(), u"select * from gn_paise");
  EXPECT_EQ(library_.QryPais->FieldByName(u"cod_pais")->DisplayLabel(), u"Pais");
  EXPECT_EQ(library_.QryPais->FieldByName(u"nom_pais")->DisplayLabel(), u"Nombre Pais");
  EXPECT_EQ(library_.QryDpto->FieldByName(u"nom_mpio")->DisplayLabel(), u"Nombre Departamento");
  // The locality lookup has no fields until it opens; after loading it has 5.
  EXPECT_EQ(library_.QryLoca->FieldCount(), 0);

  // The locality code is null here, yet all four lookups must be open afterwards, so loading does
  // not depend on which codes are given.
  Lookup(Variant(57), Variant(5), Variant(1), kNull);

  for (auto* qry : Lookups()) {
    SCOPED_TRACE(rtl::ToUtf8(qry->Name()));
    EXPECT_TRUE(qry->Active());
    EXPECT_TRUE(qry->Filtered());
    EXPECT_EQ(qry->ProviderName(), u"DtsPTemporal");
    EXPECT_EQ(qry->RemoteServer(), &demo_.connection);
    EXPECT_EQ(qry->Company(), 0);
    EXPECT_FALSE(qry->SAuditFields());
  }
  EXPECT_EQ(library_.QryPais->RecordCount(), 2);  // country 0 is filtered out
  EXPECT_EQ(library_.QryPais->FieldCount(), 8);
  EXPECT_EQ(library_.QryLoca->FieldCount(), 5);
}

TEST_F(LocalQuerysTest, LaterCallsAnswerFromTheLoadedRowsWhateverTheConnection) {
  Lookup(Variant(57), Variant(5), Variant(1), kNull);
  // The row is added after loading, so it is in the database but not in the cached rows. Code 51
  // stays unknown until the country lookup is closed and loaded again.
  db_.Exec("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (51, 'Perú')");
  // A connection that cannot reach any server.
  datasnap::TDCOMConnection nowhere(nullptr);
  nowhere.SetServerName(u"ZNingunLado.Server");
  EXPECT_EQ(Lookup(&nowhere, Variant(57), Variant(5), Variant(1), Variant(3)),
            (Names{"Colombia", "Antioquia", "Medellín", "El Poblado"}));
  EXPECT_EQ(Lookup(&nowhere, Variant(51), kNull, kNull, kNull).pais, "NO EXISTE");
  // Passing another connection must not reattach a lookup that is already open.
  EXPECT_EQ(library_.QryPais->RemoteServer(), &demo_.connection);

  // Closed by the caller, a lookup loads again through the connection given then.
  library_.QryPais->Close();
  EXPECT_EQ(Lookup(Variant(51), kNull, kNull, kNull).pais, "Perú");
}

TEST_F(LocalQuerysTest, AnErrorOpeningALookupReachesTheCallerAndTheOpenedOnesStay) {
  // Countries come from another table and open first, so that lookup succeeds and stays open. The
  // failure then comes at the departments, and the municipalities are not opened either.
  db_.Exec("DROP TABLE GN_DIVIP");
  EXPECT_THAT(ErrorOf([&] { Lookup(Variant(57), Variant(5), Variant(1), kNull); }),
              ::testing::HasSubstr("gn_divip"));
  EXPECT_TRUE(library_.QryPais->Active());
  EXPECT_FALSE(library_.QryDpto->Active());
  EXPECT_FALSE(library_.QryMpio->Active());
}

// An in-memory row being inserted, with the fields DiviPol writes.
class PlaceRow {
 public:
  // Append leaves the new row in insert state, so its fields can be assigned without a further
  // call. They are null until something writes to them.
  PlaceRow() {
    for (const char16_t* name : {u"NOM_PAIS", u"NOM_DPTO", u"NOM_MPIO", u"NOM_LOCA"})
      data.AddField(name, data::ftString, 40);
    data.CreateDataSet();
    data.Append();
  }
  // Null is shown as "(null)" so that a field never written can be told from one that received an
  // empty string.
  std::vector<std::string> Values() const {
    std::vector<std::string> values;
    for (const char16_t* name : {u"NOM_PAIS", u"NOM_DPTO", u"NOM_MPIO", u"NOM_LOCA"})
      values.push_back(data.FieldByName(name)->IsNull() ? "(null)"
                                                        : rtl::ToUtf8(data.FieldByName(name)->AsString()));
    return values;
  }
  data::TClientDataSet data;
};

TEST_F(RemoteLibraryTest, DiviPolWritesTheServersNamesIntoTheFields) {
  PlaceRow row;
  library_.DiviPol(&demo_.connection, row.data, {Variant(57), Variant(5), Variant(1), Variant(3)},
                   {u"NOM_PAIS", u"NOM_DPTO", u"NOM_MPIO", u"NOM_LOCA"});
  EXPECT_THAT(row.Values(), ElementsAre("Colombia", "Antioquia", "Medellín", "El Poblado"));

  // Names go to the fields by position, whatever the fields are called: the country's name lands
  // in NOM_LOCA and the department's in NOM_DPTO. The two fields not listed keep their values from
  // the first call.
  library_.DiviPol(&demo_.connection, row.data, {Variant(58), Variant::Null()}, {u"NOM_LOCA", u"NOM_DPTO"});
  EXPECT_THAT(row.Values(), ElementsAre("Colombia", "NO EXISTE", "Medellín", "Venezuela"));
}

TEST_F(RemoteLibraryTest, DiviPolRaisesTheServersTextAndWritesNothing) {
  PlaceRow row;
  // Five codes are one more than the server accepts. Its refusal has to be raised before the first
  // field is touched.
  const auto five = std::vector<Variant>(5, Variant(1));
  EXPECT_EQ(ErrorOf([&] { library_.DiviPol(&demo_.connection, row.data, five, {u"NOM_PAIS"}); }),
            "DiviPol espera de uno a cuatro códigos: país, departamento, municipio y localidad");
  EXPECT_THAT(row.Values(), ElementsAre("(null)", "(null)", "(null)", "(null)"));
}

TEST_F(RemoteLibraryTest, DiviPolKeepsTheFieldsWrittenBeforeAMissingOne) {
  PlaceRow row;
  // Fields are written one at a time in the order given, with no undo: "Colombia" is already in
  // place when the second name is not found.
  EXPECT_THAT(ErrorOf([&] {
                library_.DiviPol(&demo_.connection, row.data, {Variant(57), Variant(5)},
                                 {u"NOM_PAIS", u"NOM_BARRIO"});
              }),
              StartsWith("Field 'NOM_BARRIO' not found"));
  EXPECT_THAT(row.Values(), ElementsAre("Colombia", "(null)", "(null)", "(null)"));
}

class DiviPolRequestTest : public RecordingServerTest {
 protected:
  void SetUp() override {
    // The base SetUp registers the server under its ProgID. That server holds state_ by reference,
    // so answers set later, here or in a test, take effect on the next call.
    RecordingServerTest::SetUp();
    state_.method = u"DiviPol";
  }
  PlaceRow row_;
};

TEST_F(DiviPolRequestTest, ANullCodeIsSentAsZeroAndTheOthersUnchanged) {
  // The second answer is a number on purpose, to show that it reaches the text field as "12".
  state_.output = ole::VarArrayOf({Variant(u"Colombia"), Variant(rtl::Integer{12})});
  library_.DiviPol(&connection_, row_.data, {Variant(rtl::SmallInt{57}), Variant::Null(), Variant(u"7")},
                   {u"NOM_PAIS", u"NOM_DPTO"});
  ASSERT_EQ(state_.requests.size(), 1u);
  const Variant& sent = state_.requests[0];
  // The bounds are inclusive, so a difference of 2 means three codes were sent. Positions are
  // counted from the low bound instead of assuming that it is 0.
  ASSERT_EQ(ole::VarArrayHighBound(sent) - ole::VarArrayLowBound(sent), 2);
  const auto low = ole::VarArrayLowBound(sent);
  // The codes keep their own types: the small integer stays one and the text "7" is not turned
  // into a number. Only the null is replaced.
  EXPECT_EQ(ole::VarType(sent[low]), ole::varSmallint);
  EXPECT_EQ(sent[low].AsInteger(), 57);
  EXPECT_FALSE(ole::VarIsNull(sent[low + 1]));
  EXPECT_EQ(sent[low + 1].AsInteger(), 0);
  EXPECT_EQ(ole::VarType(sent[low + 2]), ole::varOleStr);
  // Each answer goes in as text.
  EXPECT_THAT(row_.Values(), ElementsAre("Colombia", "12", "(null)", "(null)"));
}

TEST_F(DiviPolRequestTest, AnyResultButZeroRaisesTheErrorText) {
  // The answer holds a usable name, so fields that remain null prove that the result is checked
  // before anything is written.
  state_.output = ole::VarArrayOf({Variant(u"Colombia")});
  for (int result : {1, 2}) {
    state_.result = result;
    state_.errorText = u"Código de país inválido";
    EXPECT_EQ(ErrorOf([&] { library_.DiviPol(&connection_, row_.data, {Variant(57)}, {u"NOM_PAIS"}); }),
              "Código de país inválido");
  }
  EXPECT_THAT(row_.Values(), ElementsAre("(null)", "(null)", "(null)", "(null)"));
}

TEST_F(DiviPolRequestTest, AShortAnswerRaisesTheVariantIndexErrorAfterTheFieldsItHas) {
  // One name comes back for two fields, so the first is written and reading the second raises.
  state_.output = ole::VarArrayOf({Variant(u"Colombia")});
  EXPECT_EQ(
      ErrorOf([&] {
        library_.DiviPol(&connection_, row_.data, {Variant(57), Variant(5)}, {u"NOM_PAIS", u"NOM_DPTO"});
      }),
      "Variant array index out of bounds");
  EXPECT_THAT(row_.Values(), ElementsAre("Colombia", "(null)", "(null)", "(null)"));
}

}  // namespace
}  // namespace library_remote_test
