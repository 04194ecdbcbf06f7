// The user-interface components of the framework: the code combo, the calendar button (picked
// through the presenter, as a host answers it), the grid's colours, the navigator, the notes,
// and data sets as components of a form or data module.
#include <gtest/gtest.h>

#include "framework/TarvexDBgrid.h"
#include "framework/ZNavegador.h"
#include "framework/ZNotas.h"
#include "framework/ZsCmbCodigo.h"
#include "framework/ZsFecha.h"
#include "platform/data/client_data_set.h"
#include "platform/data/data_source.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/data_module.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/form.h"
#include "vcl/recording_presenter.h"

namespace {

using framework::TZsFecha;

class ComponentsTest : public ::testing::Test {
 protected:
  vcl_test::RecordingPresenter presenter_;
  rtl::ComponentPtr<vcl::TForm> form_ = rtl::CreateUnowned<vcl::TForm>();
};

TEST_F(ComponentsTest, TheCodeComboKeepsACodeBesideEachItem) {
  auto* combo = rtl::Create<framework::TZsCmbCodigo>(form_.get());
  combo->SetParent(form_.get());
  combo->AddItem(u"Empresa Uno", u"1");
  combo->Items().Add(u"Sin código");
  combo->AddItem(u"Empresa Tres", u"3");
  EXPECT_EQ(combo->Code(), u"") << "nothing selected";
  EXPECT_EQ(combo->CodeOf(1), u"");
  EXPECT_EQ(combo->CodeOf(2), u"3");
  EXPECT_EQ(combo->CodeOf(3), u"");

  int changes = 0;
  combo->OnChange = [&](rtl::TObject*) { ++changes; };
  EXPECT_TRUE(combo->SelectCode(u"3"));
  EXPECT_EQ(combo->Text(), u"Empresa Tres");
  EXPECT_EQ(changes, 0) << "selecting by program fires nothing";
  EXPECT_FALSE(combo->SelectCode(u"9"));
  EXPECT_EQ(combo->Code(), u"3");
  ASSERT_TRUE(combo->UserSelect(0));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(combo->Code(), u"1");

  combo->Clear();
  EXPECT_EQ(combo->Items().Count(), 0);
  EXPECT_EQ(combo->Code(), u"");
  EXPECT_EQ(combo->IndexOfCode(u"1"), -1);
}

// The host's answer to the calendar form: the text it puts in the date field and the button.
struct CalendarAnswer {
  const char16_t* text;
  vcl::TModalResult result;
  const char16_t* date;  // what the button then offers
};

class CalendarTest : public ComponentsTest, public ::testing::WithParamInterface<CalendarAnswer> {};

TEST_P(CalendarTest, TheDatePickedIsOfferedAsTextOrUnknown) {
  const CalendarAnswer& answer = GetParam();
  auto* calendar = rtl::Create<TZsFecha>(form_.get());
  calendar->SetParent(form_.get());
  EXPECT_EQ(calendar->Date(), u"Unknown");
  rtl::String startText;
  presenter_.onModalShown = [&](vcl::TForm& shown) {
    EXPECT_EQ(shown.Name(), TZsFecha::kFormName);
    auto* edit = dynamic_cast<vcl::TEdit*>(shown.FindComponent(u"edtFecha"));
    ASSERT_NE(edit, nullptr);
    startText = edit->Text();
    edit->SetText(answer.text);
    shown.SetModalResult(answer.result);
  };
  rtl::String seenInClick;
  calendar->OnClick = [&](rtl::TObject*) { seenInClick = calendar->Date(); };
  calendar->UserClick();
  EXPECT_EQ(presenter_.modalShown.size(), 1u);
  EXPECT_EQ(calendar->Date(), answer.date);
  EXPECT_EQ(seenInClick, answer.date) << "OnClick runs after the pick";
  EXPECT_EQ(startText.size(), 10u) << "the calendar starts on today";
}

// The day comes first and is padded, so 5/3/2024 becomes 05/03/2024, and blanks around the text
// are dropped. 2024 is a leap year: 29/02 is a date, 30/02 is not. Cancelling, an impossible date
// and an empty text all give "Unknown".
INSTANTIATE_TEST_SUITE_P(Answers, CalendarTest,
                         ::testing::Values(CalendarAnswer{u"5/3/2024", vcl::mrOk, u"05/03/2024"},
                                           CalendarAnswer{u" 29/02/2024 ", vcl::mrOk, u"29/02/2024"},
                                           CalendarAnswer{u"05/03/2024", vcl::mrCancel, u"Unknown"},
                                           CalendarAnswer{u"30/02/2024", vcl::mrOk, u"Unknown"},
                                           CalendarAnswer{u"", vcl::mrOk, u"Unknown"}));

TEST_F(ComponentsTest, TheCalendarStartsOnTheDatePickedBefore) {
  auto* calendar = rtl::Create<TZsFecha>(form_.get());
  calendar->SetDate(u"15/01/2024");
  rtl::String startText;
  presenter_.onModalShown = [&](vcl::TForm& shown) {
    startText = dynamic_cast<vcl::TEdit*>(shown.FindComponent(u"edtFecha"))->Text();
    shown.SetModalResult(vcl::mrCancel);
  };
  calendar->Click();
  EXPECT_EQ(startText, u"15/01/2024");
  EXPECT_EQ(calendar->Date(), u"Unknown");
}

TEST_F(ComponentsTest, TheGridColoursAlternateRows) {
  auto* grid = rtl::Create<framework::TTarvexDBgrid>(form_.get());
  grid->SetColorFilaA(vcl::clWhite);
  grid->SetColorFilaB(0xEEEEEE);
  grid->SetColorFoco(0x00FFFF);
  EXPECT_EQ(grid->RowColor(0), vcl::clWhite);
  EXPECT_EQ(grid->RowColor(1), 0xEEEEEE);
  EXPECT_EQ(grid->RowColor(2), vcl::clWhite);
  EXPECT_EQ(grid->ColorFoco(), 0x00FFFF);
  EXPECT_STREQ(grid->ControlKind(), "TDBGrid") << "hosts draw it as a grid";
}

TEST_F(ComponentsTest, TheNavigatorMovesTheDataSetAndFollowsItsPosition) {
  data::TClientDataSet cds;
  cds.FieldDefs().Add(u"N", data::ftInteger);
  cds.CreateDataSet();
  for (int i = 1; i <= 3; ++i) {
    cds.Append();
    cds.FieldByName(u"N")->SetAsInteger(i);
    cds.Post();
  }
  data::TDataSource source(&cds);
  auto* navigator = rtl::Create<framework::TZNavegador>(form_.get());
  navigator->SetParent(form_.get());
  using Nav = framework::TZNavegador;
  auto enabled = [&] {
    std::string flags;
    for (auto b : {Nav::nbFirst, Nav::nbPrior, Nav::nbNext, Nav::nbLast})
      flags += navigator->Button(b)->Enabled() ? '1' : '0';
    return flags;
  };
  EXPECT_EQ(enabled(), "0000") << "no data source yet";
  navigator->SetDataSource(&source);
  cds.First();
  navigator->UpdateButtons();
  EXPECT_EQ(enabled(), "0011");
  navigator->Button(Nav::nbNext)->UserClick();
  EXPECT_EQ(cds.FieldByName(u"N")->AsInteger(), 2);
  EXPECT_EQ(enabled(), "1111");
  navigator->Button(Nav::nbLast)->UserClick();
  EXPECT_EQ(cds.FieldByName(u"N")->AsInteger(), 3);
  EXPECT_EQ(enabled(), "1100");
  navigator->BtnClick(Nav::nbPrior);
  EXPECT_EQ(cds.FieldByName(u"N")->AsInteger(), 2);
  navigator->BtnClick(Nav::nbFirst);
  EXPECT_EQ(cds.FieldByName(u"N")->AsInteger(), 1);
  cds.Close();
  navigator->BtnClick(Nav::nbNext);  // nothing to move
  EXPECT_EQ(enabled(), "0000");
}

TEST_F(ComponentsTest, TheNotesShowTheFormsTitle) {
  auto* notes = rtl::Create<framework::TZNotas>(form_.get());
  notes->SetTituloForma(u"Liquidacion Insignias");
  EXPECT_EQ(notes->TituloForma(), u"Liquidacion Insignias");
  EXPECT_EQ(notes->Caption(), u"Liquidacion Insignias");
  notes->SetNotas(u"Primer día del mes");
  EXPECT_EQ(notes->Caption(), u"Liquidacion Insignias\r\nPrimer día del mes");
}

TEST(DataSetComponent, AnOwnerFindsItsDataSetsByNameAndFreesThem) {
  auto module = rtl::CreateUnowned<vcl::TDataModule>();
  auto* qry = rtl::Create<data::TClientDataSet>(module.get());
  qry->SetName(u"QryQbe");
  qry->SetTag(1);
  EXPECT_EQ(qry->Owner(), module.get());
  EXPECT_EQ(module->FindComponent(u"qryqbe"), qry);
  EXPECT_EQ(dynamic_cast<data::TClientDataSet*>(module->FindComponent(u"QryQbe"))->Tag(), 1);

  // A second data set of that name under the same owner is refused; the first stays.
  auto* other = rtl::Create<data::TClientDataSet>(module.get());
  EXPECT_THROW(other->SetName(u"QRYQBE"), std::exception);
  EXPECT_EQ(module->FindComponent(u"QryQbe"), qry);

  // The name still starts the data set's errors.
  try {
    qry->FieldByName(u"NADA");
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message().rfind(u"QryQbe: ", 0), 0u) << rtl::ToUtf8(e.Message());
  }

  // A grid's source that outlives its data set is detached when the owner frees the set.
  data::TDataSource source(qry);
  module.reset();
  EXPECT_EQ(source.DataSet(), nullptr);
}

}  // namespace
