// The browse/edit/insert state machine, navigation and the data set events.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "data/employees.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace data {
namespace {

using test::Codes;
using test::MakeEmployees;

// One step of a scenario: an operation, then the state and row count expected after it, or the
// message it must raise (the state then must not have changed).
struct Step {
  // A key of the table in Perform.
  const char* op;
  TDataSetState state;
  int recordCount;  // -1: not checked (closed)
  // Null means that the operation must succeed.
  const char16_t* error = nullptr;
};

struct Scenario {
  // Becomes part of the test name, so it must be unique and hold only characters that GoogleTest
  // accepts there.
  const char* name;
  // When false, the filled data set is closed before the first step, which discards its rows too.
  bool startOpen;
  bool startEmpty;
  // Run in order on a single data set, so each step starts from the state the previous one left.
  std::vector<Step> steps;
};

// Looks up an operation by name and runs it on the data set. The table is built on the first call
// and kept for later ones. An unknown name makes at() throw std::out_of_range, so a misspelt step
// fails its test and is not skipped.
void Perform(TClientDataSet& ds, const std::string& op) {
  static const std::map<std::string, std::function<void(TClientDataSet&)>> ops = {
      {"Open", [](TClientDataSet& d) { d.Open(); }},
      {"Close", [](TClientDataSet& d) { d.Close(); }},
      {"Edit", [](TClientDataSet& d) { d.Edit(); }},
      {"Insert", [](TClientDataSet& d) { d.Insert(); }},
      {"Append", [](TClientDataSet& d) { d.Append(); }},
      {"Post", [](TClientDataSet& d) { d.Post(); }},
      {"Cancel", [](TClientDataSet& d) { d.Cancel(); }},
      {"Delete", [](TClientDataSet& d) { d.Delete(); }},
      {"First", [](TClientDataSet& d) { d.First(); }},
      {"Next", [](TClientDataSet& d) { d.Next(); }},
      {"Last", [](TClientDataSet& d) { d.Last(); }},
      {"RecordCount", [](TClientDataSet& d) { (void)d.RecordCount(); }},
      {"SetCode", [](TClientDataSet& d) { d.FieldByName(u"COD_EMPL")->SetAsInteger(99); }},
      {"SetName", [](TClientDataSet& d) { d.FieldByName(u"NOM_EMPL")->SetAsString(u"Nuevo"); }},
      {"ClearCode", [](TClientDataSet& d) { d.FieldByName(u"COD_EMPL")->Clear(); }},
  };
  ops.at(op)(ds);
}

class StateMachine : public ::testing::TestWithParam<Scenario> {};

TEST_P(StateMachine, FollowsThePlatformRules) {
  const Scenario& s = GetParam();
  auto ds = MakeEmployees(s.startEmpty ? std::vector<test::Employee>{} : test::SampleEmployees());
  if (!s.startOpen) ds->Close();
  int index = 0;
  for (const Step& step : s.steps) {
    // All steps share the same checks, so this adds the step's index, counted from 0, and its
    // operation to each failure message.
    SCOPED_TRACE(std::string("step ") + std::to_string(index++) + ": " + step.op);
    // Taken before the operation, so that a refused one can be shown to have changed nothing,
    // apart from what the table expects.
    const TDataSetState before = ds->State();
    if (step.error) {
      try {
        Perform(*ds, step.op);
        // Records the failure without leaving the test, so the state checks below and the
        // remaining steps still run.
        ADD_FAILURE() << "no error raised";
      } catch (const rtl::EDatabaseError& e) {
        // Converted to UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(rtl::ToUtf8(e.Message()), rtl::ToUtf8(step.error));
      }
      EXPECT_EQ(ds->State(), before);
    } else {
      Perform(*ds, step.op);
    }
    EXPECT_EQ(ds->State(), step.state);
    // RecordCount itself raises an error on a closed data set, so steps that end closed carry -1.
    if (step.recordCount >= 0) {
      EXPECT_EQ(ds->RecordCount(), step.recordCount);
    }
  }
}

// These are the bare texts of a data set without a name. MakeEmployees sets none, so no prefix is
// expected.
constexpr const char16_t* kClosed = u"Cannot perform this operation on a closed dataset";
constexpr const char16_t* kNotEditing = u"Dataset not in edit or insert mode";

// A step reads as operation, state after it, row count after it and, if it must fail, the message.
// A new row does not count until it is posted: appending, setting the code and posting gives 5, 5
// and 6. Moving away posts a new row that was written to and cancels an untouched one. On a closed
// data set Post complains about the mode, not about being closed, and Cancel does nothing. A
// failed Post stays in edit or insert mode, so the missing code can be filled in and posted again.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, StateMachine,
    ::testing::Values(
        Scenario{"ClosedRefusesWork",
                 false,
                 false,
                 {{"Edit", dsInactive, -1, kClosed},
                  {"Append", dsInactive, -1, kClosed},
                  {"Next", dsInactive, -1, kClosed},
                  {"Delete", dsInactive, -1, kClosed},
                  {"RecordCount", dsInactive, -1, kClosed},
                  {"Post", dsInactive, -1, kNotEditing},
                  {"Cancel", dsInactive, -1},
                  {"Open", dsInactive, -1, u"Missing data provider or data packet"}}},
        Scenario{"BrowseRefusesPostAndWrites",
                 true,
                 false,
                 {{"Post", dsBrowse, 5, kNotEditing},
                  {"SetName", dsBrowse, 5, kNotEditing},
                  {"Cancel", dsBrowse, 5}}},
        Scenario{"EditThenPost",
                 true,
                 false,
                 {{"Edit", dsEdit, 5}, {"Edit", dsEdit, 5}, {"SetName", dsEdit, 5}, {"Post", dsBrowse, 5}}},
        Scenario{"AppendPostCountsTheRow",
                 true,
                 false,
                 {{"Append", dsInsert, 5}, {"SetCode", dsInsert, 5}, {"Post", dsBrowse, 6}}},
        Scenario{"MovingPostsAWrittenNewRow",
                 true,
                 false,
                 {{"Append", dsInsert, 5}, {"SetCode", dsInsert, 5}, {"Next", dsBrowse, 6}}},
        Scenario{
            "MovingCancelsAnUntouchedNewRow", true, false, {{"Append", dsInsert, 5}, {"First", dsBrowse, 5}}},
        Scenario{
            "AppendPostsAPendingEdit",
            true,
            false,
            {{"Edit", dsEdit, 5}, {"SetName", dsEdit, 5}, {"Append", dsInsert, 5}, {"Cancel", dsBrowse, 5}}},
        Scenario{"RequiredFieldKeepsTheInsert",
                 true,
                 false,
                 {{"Append", dsInsert, 5},
                  {"SetName", dsInsert, 5},
                  {"Post", dsInsert, 5, u"Field 'COD_EMPL' must have a value"},
                  {"SetCode", dsInsert, 5},
                  {"Post", dsBrowse, 6}}},
        Scenario{"RequiredFieldClearedInEdit",
                 true,
                 false,
                 {{"Edit", dsEdit, 5},
                  {"ClearCode", dsEdit, 5},
                  {"Post", dsEdit, 5, u"Field 'COD_EMPL' must have a value"},
                  {"Cancel", dsBrowse, 5}}},
        Scenario{"DeleteInInsertCancels", true, false, {{"Insert", dsInsert, 5}, {"Delete", dsBrowse, 5}}},
        Scenario{"DeleteRemovesTheRow", true, false, {{"Delete", dsBrowse, 4}, {"Delete", dsBrowse, 3}}},
        Scenario{"DeleteOnEmpty",
                 true,
                 true,
                 {{"Delete", dsBrowse, 0, u"Cannot perform this operation on an empty dataset"}}},
        Scenario{"EditOnEmptyInserts",
                 true,
                 true,
                 {{"Edit", dsInsert, 0}, {"SetCode", dsInsert, 0}, {"Post", dsBrowse, 1}}},
        Scenario{"CloseDiscardsTheEdit", true, false, {{"Append", dsInsert, 5}, {"Close", dsInactive, -1}}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

TEST(DataSetEditing, PostWritesTheEditedValuesAndCancelRestores) {
  auto ds = MakeEmployees();
  ds->Edit();
  ds->FieldByName(u"NOM_EMPL")->SetAsString(u"Ana María");
  // Modified turns true with the field write, before anything is posted.
  EXPECT_TRUE(ds->Modified());
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName(u"NOM_EMPL")->AsString(), u"Ana");
  ds->Edit();
  ds->FieldByName(u"NOM_EMPL")->SetAsString(u"Ana María");
  ds->Post();
  // Leaving the row and coming back makes the check read the stored row and not what was left over
  // from editing.
  ds->Last();
  ds->First();
  EXPECT_EQ(ds->FieldByName(u"NOM_EMPL")->AsString(), u"Ana María");
}

TEST(DataSetEditing, InsertGoesBeforeTheCurrentRowAndAppendAtTheEnd) {
  auto ds = MakeEmployees();
  ds->Next();  // on code 2
  ds->Insert();
  ds->FieldByName(u"COD_EMPL")->SetAsInteger(10);
  ds->Post();
  // The new row stays current after Post. It takes position 2 and pushes code 2 to position 3.
  EXPECT_EQ(ds->FieldByName(u"COD_EMPL")->AsInteger(), 10);
  EXPECT_EQ(ds->RecNo(), 2);
  ds->Append();
  ds->FieldByName(u"COD_EMPL")->SetAsInteger(11);
  ds->Post();
  // Five rows plus the two new ones make 7, and the appended row is the last of them.
  EXPECT_EQ(ds->RecNo(), 7);
  EXPECT_EQ(Codes(*ds), (std::vector<int>{1, 10, 2, 3, 4, 5, 11}));
}

TEST(DataSetEditing, DeleteMakesTheNextRowCurrentAndTheLastStaysLast) {
  auto ds = MakeEmployees();
  ds->Next();
  ds->Delete();
  // With code 2 gone, the cursor is on the row that followed it.
  EXPECT_EQ(ds->FieldByName(u"COD_EMPL")->AsInteger(), 3);
  ds->Last();
  // Code 5 has no row after it, so the cursor falls back to the new last row, code 4.
  ds->Delete();
  EXPECT_EQ(ds->FieldByName(u"COD_EMPL")->AsInteger(), 4);
  EXPECT_EQ(Codes(*ds), (std::vector<int>{1, 3, 4}));
}

TEST(DataSetEditing, ReadOnlyDataSetRefusesChanges) {
  auto ds = MakeEmployees();
  // Set only after MakeEmployees has filled the rows, since Append is refused from here on.
  ds->SetReadOnly(true);
  // The three methods share one signature, so a list of member pointers can run them through the
  // same check.
  for (auto op : {&TDataSet::Edit, &TDataSet::Append, &TDataSet::Delete}) {
    try {
      ((*ds).*op)();
      ADD_FAILURE() << "no error";
    } catch (const rtl::EDatabaseError& e) {
      EXPECT_EQ(e.Message(), u"Cannot modify a read-only dataset");
    }
  }
  EXPECT_EQ(ds->RecordCount(), 5);
}

TEST(DataSetEditing, NamedDataSetPrefixesItsMessages) {
  auto ds = MakeEmployees();
  // Once a name is set, it goes in front of state errors and field lookup errors alike.
  ds->SetName(u"CdsPrueba");
  try {
    ds->Post();
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"CdsPrueba: Dataset not in edit or insert mode");
  }
  try {
    ds->FieldByName(u"NO_EXISTE");
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"CdsPrueba: Field 'NO_EXISTE' not found");
  }
}

TEST(DataSetEditing, OnNewRecordDefaultsDoNotCountAsAChange) {
  auto ds = MakeEmployees();
  // Runs within Append. Values set here are defaults and leave Modified false, which is what lets
  // the move below drop the row. Posting it would fail, because the required COD_EMPL is still
  // empty.
  ds->OnNewRecord = [](TDataSet* d) { d->FieldByName(u"IND_ACTI")->SetAsBoolean(true); };
  ds->Append();
  EXPECT_TRUE(ds->FieldByName(u"IND_ACTI")->AsBoolean());
  EXPECT_FALSE(ds->Modified());
  ds->First();  // nothing written by the user: the new row is cancelled
  EXPECT_EQ(ds->RecordCount(), 5);
}

TEST(DataSetEditing, FailingBeforePostKeepsTheEdit) {
  auto ds = MakeEmployees();
  // A handler that throws stops Post before the row is stored. The data set stays in edit mode
  // with the typed value, so the user can correct it or cancel.
  ds->BeforePost = [](TDataSet*) { throw rtl::EDatabaseError(u"no"); };
  ds->Edit();
  ds->FieldByName(u"NOM_EMPL")->SetAsString(u"X");
  EXPECT_THROW(ds->Post(), rtl::EDatabaseError);
  EXPECT_EQ(ds->State(), dsEdit);
  EXPECT_EQ(ds->FieldByName(u"NOM_EMPL")->AsString(), u"X");
}

TEST(DataSetNavigation, BofEofRecNoAndMoveBy) {
  auto ds = MakeEmployees();
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  // Record numbers start at 1.
  EXPECT_EQ(ds->RecNo(), 1);
  // MoveBy returns the rows actually moved, with a sign for the direction. Three steps from row 1
  // reach row 4; of the next ten only one is possible, to row 5, and being cut short sets Eof.
  EXPECT_EQ(ds->MoveBy(3), 3);
  EXPECT_EQ(ds->RecNo(), 4);
  EXPECT_FALSE(ds->Bof());
  EXPECT_EQ(ds->MoveBy(10), 1);  // stops on the last row
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 5);
  // At the end Next leaves the cursor on the last row, so a row is still current while Eof is
  // true.
  ds->Next();
  EXPECT_EQ(ds->RecNo(), 5);
  // From row 5 to row 1 is four steps back, hence -4. The move sets Bof and clears Eof.
  EXPECT_EQ(ds->MoveBy(-10), -4);
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  ds->Prior();
  EXPECT_EQ(ds->RecNo(), 1);
  ds->SetRecNo(3);
  EXPECT_EQ(ds->FieldByName(u"COD_EMPL")->AsInteger(), 3);
  // Last sets Eof at once, with no further Next needed.
  ds->Last();
  EXPECT_TRUE(ds->Eof());
}

TEST(DataSetNavigation, EmptyAndClosedDataSets) {
  // The empty list replaces the default sample rows, giving an open data set with fields but no
  // rows.
  auto ds = MakeEmployees({});
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  // -1 stands for no current row.
  EXPECT_EQ(ds->RecNo(), -1);
  // With no row to read, a field gives null, or an empty string as text, and raises no error.
  EXPECT_TRUE(ds->FieldByName(u"COD_EMPL")->IsNull());
  EXPECT_EQ(ds->FieldByName(u"NOM_EMPL")->AsString(), u"");
  ds->Close();
  EXPECT_TRUE(ds->IsEmpty());
  // Eof is true on a closed data set as well, so a loop that tests it before each pass ends at
  // once.
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->FieldCount(), 0);  // fields made from the definitions go with the data
  EXPECT_EQ(ds->FieldDefs().Count(), 5);
}

TEST(DataSetEvents, FireInThePlatformOrder) {
  auto ds = std::make_unique<TClientDataSet>();
  ds->FieldDefs().Add(u"ID", ftInteger);
  std::vector<std::string> log;
  // Builds a handler that adds its event's name to the shared log. All events write to the same
  // list, so it holds their order across kinds, not just how often each fired.
  const auto record = [&log](const char* name) { return [&log, name](TDataSet*) { log.push_back(name); }; };
  ds->BeforeOpen = record("BeforeOpen");
  ds->AfterOpen = record("AfterOpen");
  ds->BeforeInsert = record("BeforeInsert");
  ds->OnNewRecord = record("OnNewRecord");
  ds->AfterInsert = record("AfterInsert");
  ds->BeforePost = record("BeforePost");
  ds->AfterPost = record("AfterPost");
  ds->BeforeScroll = record("BeforeScroll");
  ds->AfterScroll = record("AfterScroll");
  ds->BeforeClose = record("BeforeClose");
  ds->AfterClose = record("AfterClose");
  // Creating the data set fires the open events. No AfterScroll follows, as there is no row yet.
  ds->CreateDataSet();
  ds->Append();
  ds->FieldByName(u"ID")->SetAsInteger(1);
  ds->Post();
  // The only row is already current, so the cursor cannot move, yet the scroll pair still fires.
  ds->Next();
  ds->Close();
  // For Append, the scroll events interleave with the insert events: BeforeScroll comes after
  // BeforeInsert, and AfterScroll follows AfterInsert. OnNewRecord runs between them, so its
  // defaults are in place by AfterInsert. Post adds only its own pair.
  EXPECT_EQ(
      log, (std::vector<std::string>{"BeforeOpen", "AfterOpen", "BeforeInsert", "BeforeScroll", "OnNewRecord",
                                     "AfterInsert", "AfterScroll", "BeforePost", "AfterPost", "BeforeScroll",
                                     "AfterScroll", "BeforeClose", "AfterClose"}));
}

TEST(DataSetEvents, AfterScrollFollowsOpenOnlyWithRows) {
  TClientDataSet ds;
  ds.FieldDefs().Add(u"ID", ftInteger);
  int scrolls = 0;
  // Attached before the data set is created, so that a scroll during opening would be counted.
  ds.AfterScroll = [&](TDataSet*) { ++scrolls; };
  ds.CreateDataSet();
  EXPECT_EQ(scrolls, 0);
  ds.SetXMLData(ds.XMLData());  // reloading an empty packet scrolls nowhere either
  EXPECT_EQ(scrolls, 0);
}

}  // namespace
}  // namespace data
