// The in-memory client data set: creating and emptying it, its change log and ApplyUpdates,
// auto-increment keys, parameters, and the data sources that show it.
#include <gtest/gtest.h>

#include "data/employees.h"
#include "platform/data/data_source.h"
#include "platform/rtl/exceptions.h"

namespace data {
namespace {

using ole::Variant;
using test::Codes;
using test::MakeEmployees;

// Exercises a client data set held in memory: its structure comes from field definitions or an XML
// packet, rows change through Edit or Append followed by Post, and a change log keeps what differs
// until it is merged, emptied or applied. ApplyUpdates passes the pending rows to DoApplyUpdates,
// which a subclass overrides to write them and confirm each with CommitChange. A data source
// relays cursor, field and state changes to its handlers. Tests built on MakeEmployees start on
// the first of five rows with an empty log.
TEST(CreateDataSet, NeedsFieldsOrDefinitionsAndAClosedDataSet) {
  TClientDataSet ds;
  // Without definitions there is nothing to build from, and the failed call leaves the data set
  // closed.
  EXPECT_THROW(ds.CreateDataSet(), rtl::EDatabaseError);
  EXPECT_FALSE(ds.Active());
  ds.FieldDefs().Add(u"TXT_ERRO", ftString, 1024);
  ds.CreateDataSet();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 0);
  try {
    ds.CreateDataSet();
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Cannot perform this operation on an open dataset");
  }
}

TEST(CreateDataSet, DuplicateDefinitionIsRefused) {
  TClientDataSet ds;
  ds.FieldDefs().Add(u"A", ftInteger);
  // Field names that differ only in case count as duplicates.
  EXPECT_THROW(ds.FieldDefs().Add(u"a", ftString, 3), rtl::EDatabaseError);
}

TEST(EmptyDataSet, RemovesRowsAndChangesButKeepsTheStructure) {
  auto ds = MakeEmployees();
  // Puts an entry in the log, so that the zero ChangeCount below shows that the log is emptied
  // along with the rows.
  ds->Delete();
  ds->EmptyDataSet();
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_EQ(ds->ChangeCount(), 0);
  EXPECT_EQ(ds->FieldCount(), 5);
  EXPECT_EQ(ds->ApplyUpdates(0), 0);
  ds->Close();
  EXPECT_THROW(ds->EmptyDataSet(), rtl::EDatabaseError);
}

TEST(ChangeLog, CountsChangedRowsNotOperations) {
  auto ds = MakeEmployees();
  EXPECT_EQ(ds->ChangeCount(), 0);
  ds->Edit();
  ds->FieldByName(u"NOM_EMPL")->SetAsString(u"A");
  ds->Post();
  // This is the same row again, so two posted edits still make one change.
  ds->Edit();
  ds->FieldByName(u"NOM_EMPL")->SetAsString(u"B");
  ds->Post();
  EXPECT_EQ(ds->ChangeCount(), 1);
  ds->Append();
  ds->FieldByName(u"COD_EMPL")->SetAsInteger(7);
  ds->Post();
  EXPECT_EQ(ds->ChangeCount(), 2);
  ds->Delete();  // the inserted row: gone without a trace
  EXPECT_EQ(ds->ChangeCount(), 1);
  ds->First();
  ds->Delete();  // the edited row: one deletion
  EXPECT_EQ(ds->ChangeCount(), 1);
  // With logging off, the deletion takes the row away but adds nothing to the log. The cursor is
  // on code 2 here, since code 1 was just deleted, which leaves 3, 4 and 5.
  ds->SetLogChanges(false);
  ds->Delete();
  EXPECT_EQ(ds->ChangeCount(), 1);
  ds->MergeChangeLog();
  EXPECT_EQ(ds->ChangeCount(), 0);
  EXPECT_EQ(Codes(*ds), (std::vector<int>{3, 4, 5}));
}

TEST(ApplyUpdates, WithoutAProviderReturnsZeroOrRaises) {
  auto ds = MakeEmployees();
  // With nothing pending no provider is needed, so the call succeeds with 0 errors.
  EXPECT_EQ(ds->ApplyUpdates(0), 0);
  ds->Edit();
  ds->FieldByName(u"NOM_EMPL")->SetAsString(u"X");  // posted by ApplyUpdates itself
  try {
    ds->ApplyUpdates(-1);
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Missing data provider or data packet");
  }
  // The edit was posted before the provider was found missing, so the change is kept in the log
  // and can be applied later.
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->ChangeCount(), 1);
}

// A provider that refuses the rows whose name is "malo", to check the contract subclasses fill.
class RefusingProvider : public TClientDataSet {
 public:
  std::vector<std::u16string> written;

 protected:
  // Confirms each accepted row with CommitChange, which takes it out of the log, and leaves
  // refused rows pending. A negative maxErrors means no limit; otherwise the walk stops at the
  // first refusal beyond it, so with 0 the first "malo" ends it. The result counts the refusals,
  // including the one that stopped the walk.
  int DoApplyUpdates(int maxErrors) override {
    int errors = 0;
    for (const RecordBuffer* row : PendingChanges()) {
      // Index 1 is the second field defined, NAME in the test below.
      const bool bad = row->values[1].AsString() == u"malo";
      // The increment comes first in the condition, so a refusal is counted even when there is no
      // limit.
      if (bad && (++errors > maxErrors && maxErrors >= 0)) break;
      if (!bad) {
        written.push_back(row->values[1].AsString());
        CommitChange(row);
      }
    }
    return errors;
  }
};

TEST(ApplyUpdates, SubclassesReplayTheLogInOrderAndKeepTheFailures) {
  RefusingProvider ds;
  ds.FieldDefs().Add(u"ID", ftInteger);
  ds.FieldDefs().Add(u"NAME", ftString, 10);
  ds.CreateDataSet();
  for (const char16_t* name : {u"c", u"malo", u"a"}) {
    ds.Append();
    ds.FieldByName(u"NAME")->SetAsString(name);
    ds.Post();
  }
  // -1 lets the walk go on past "malo" to "a". Two rows are written and one stays pending, but all
  // three remain in the data set.
  EXPECT_EQ(ds.ApplyUpdates(-1), 1);
  EXPECT_EQ(ds.written, (std::vector<std::u16string>{u"c", u"a"}));
  EXPECT_EQ(ds.ChangeCount(), 1);
  EXPECT_EQ(ds.RecordCount(), 3);
}

TEST(AutoInc, NumbersNewRowsAfterTheLoadedOnes) {
  TClientDataSet ds;
  ds.SetXMLData(
      u"<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      u"<FIELD attrname=\"RMT_ERRO\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
      u"<FIELD attrname=\"TXT\" fieldtype=\"string\" WIDTH=\"5\"/>"
      u"</FIELDS></METADATA><ROWDATA><ROW RMT_ERRO=\"7\" TXT=\"a\"/></ROWDATA></DATAPACKET>");
  TField& key = *ds.FieldByName(u"RMT_ERRO");
  EXPECT_EQ(key.DataType(), ftAutoInc);
  EXPECT_TRUE(key.ReadOnly());
  ds.Append();
  EXPECT_THROW(key.SetAsInteger(1), rtl::EDatabaseError);
  ds.FieldByName(u"TXT")->SetAsString(u"b");
  // The number is given by the data set itself, one after the loaded 7, although callers may not
  // write the read-only key.
  ds.Post();
  EXPECT_EQ(key.AsInteger(), 8);
}

TEST(Params, TypedSettersAndLookupByName) {
  TClientDataSet ds;
  TParams& params = ds.Params();
  params.CreateParam(ftSmallint, u"P_COD_EMPR", ptInput).SetAsSmallInt(3);
  params.CreateParam(ftDate, u"P_FEC_INIC", ptInput);
  TParam& text = params.CreateParam(ftUnknown, u"P_TEXTO", ptInputOutput);
  EXPECT_TRUE(params.ParamByName(u"p_fec_inic").IsNull());
  params.ParamByName(u"P_FEC_INIC").SetAsDateTime(45356.5);
  // The setter decides the type: the parameter was created as ftDate and is ftDateTime afterwards.
  EXPECT_EQ(params.ParamByName(u"P_FEC_INIC").DataType(), ftDateTime);
  EXPECT_EQ(params[0].AsInteger(), 3);
  EXPECT_EQ(params[0].Value().VarType(), ole::varSmallint);
  // A parameter of unknown type takes its type from the value. Reading it as an integer converts
  // the text "15" without changing that type, while SetAsInteger below does change it.
  text.SetValue(Variant(u"15"));
  EXPECT_EQ(text.DataType(), ftString);
  EXPECT_EQ(text.AsInteger(), 15);
  text.SetAsInteger(4);
  EXPECT_EQ(text.DataType(), ftInteger);
  text.Clear();
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(text.AsString(), u"");
  EXPECT_EQ(params.FindParam(u"NADA"), nullptr);
  try {
    params.ParamByName(u"NADA");
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Parameter 'NADA' not found");
  }
  // Three parameters exist, so index 3 is just past the end.
  EXPECT_THROW(params[3], rtl::EListError);
  // Copies are independent: changing the first parameter of the copy leaves the original at 3.
  TParams copy = params;
  copy[0].SetAsSmallInt(9);
  EXPECT_EQ(params[0].AsInteger(), 3);
}

TEST(DataSource, RelaysChangesUnlessControlsAreDisabled) {
  auto ds = MakeEmployees();
  TDataSource source(ds.get());
  int changes = 0;
  int states = 0;
  TField* lastField = nullptr;
  source.OnDataChange = [&](TDataSource* sender, TField* field) {
    EXPECT_EQ(sender, &source);
    ++changes;
    lastField = field;
  };
  source.OnStateChange = [&](TDataSource*) { ++states; };
  ds->Next();
  EXPECT_EQ(changes, 1);
  ds->Edit();
  ds->FieldByName(u"NOM_EMPL")->SetAsString(u"Z");
  // A field write passes the field that changed to the handler.
  EXPECT_EQ(lastField, ds->FieldByName(u"NOM_EMPL"));
  ds->Post();
  EXPECT_EQ(states, 2);  // edit, browse
  changes = 0;
  // Disabling nests, so two calls need two EnableControls. The first of those stays silent and the
  // second sends one notification for the whole loop.
  ds->DisableControls();
  ds->DisableControls();
  for (ds->First(); !ds->Eof(); ds->Next()) {
  }
  ds->EnableControls();
  EXPECT_EQ(changes, 0);
  ds->EnableControls();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(source.State(), dsBrowse);
  ds->Close();
  EXPECT_EQ(source.State(), dsInactive);
}

TEST(DataSource, DataSetGoingAwayDetachesItsSources) {
  TDataSource source;
  {
    // This data set is destroyed before the source, so it must clear the source's pointer on its
    // way out, or the source would point at a dead object.
    TClientDataSet ds;
    source.SetDataSet(&ds);
    EXPECT_EQ(source.DataSet(), &ds);
  }
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_EQ(source.State(), dsInactive);
}

}  // namespace
}  // namespace data
