// Showing the dialog: how the query runs, the titles and the field chooser, Accept's state, the
// version label, the double-click pick, and the dialog's life from module load to unload.
#include <gmock/gmock.h>

#include <chrono>
#include <string>

#include "captura_fixture.h"
#include "entry/ModuleHooks.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"

namespace lookup_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Texts = std::vector<rtl::String>;

// Besides acting through the window API, these tests read the dialog's own members, for what the
// user's hands cannot report.
class CapturaShow : public CapturaTest {
 protected:
  Texts ChooserItems() const {
    Texts items;
    for (const auto& item : captura_->CmbCampos->Items()) items.push_back(item);
    return items;
  }
  // The titles the grid's columns take from the query's fields, in query order. They can differ
  // from the chooser's texts, which is why the two are read separately.
  Texts DisplayLabels() const {
    Texts labels;
    for (int i = 0; i < captura_->CdsTmp->FieldCount(); ++i)
      labels.push_back(captura_->CdsTmp->Fields()[i]->DisplayLabel());
    return labels;
  }
};

TEST_F(CapturaShow, TheQueryRunsAtOnceOrThroughTheQbeButton) {
  for (const bool abrir : {true, false}) {
    SCOPED_TRACE(abrir ? "FBoAbrir" : "QBE button");
    int qbeClicks = 0;
    captura_->ZSDBQbe1->OnClick = [&](rtl::TObject*) { ++qbeClicks; };
    captura_->FBoAbrir = abrir;
    int rows = -1;
    ShowWith([&](Hands& user) {
      rows = captura_->CdsTmp->RecordCount();
      user.Click(u"BitBtn2");
    });
    // Company 2's employee is not the user's to see.
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(qbeClicks, abrir ? 0 : 1);
    EXPECT_EQ(captura_->CdsTmp->CommandText(), kEmployees);
  }
}

// Labels change all together or not at all, but the chooser takes titles one by one. With three
// titles for four fields the labels stay field names, while the chooser shows the three and then
// ACT_ESTA; a fifth title is dropped. An empty list counts as no list and brings no message.
TEST_F(CapturaShow, TitlesBecomeLabelsOnlyWhenThereIsOneForEachField) {
  const rtl::String wrongCount = u"[Error en TITULOS][Falta definicion de titulos]";
  struct Case {
    const char* name;
    bool list;
    Texts titles;
    bool message;
    Texts labels;
    Texts items;
  };
  const Texts names{u"COD_EMPL", u"NOM_EMPL", u"APE_EMPL", u"ACT_ESTA"};
  const Case cases[] = {
      {"no list", false, {}, false, names, names},
      {"empty list", true, {}, false, names, names},
      {"one title a field",
       true,
       {u"Código", u"Nombre", u"Apellido", u"Estado"},
       false,
       {u"Código", u"Nombre", u"Apellido", u"Estado"},
       {u"Código", u"Nombre", u"Apellido", u"Estado"}},
      {"a title short",
       true,
       {u"Código", u"Nombre", u"Apellido"},
       true,
       names,
       {u"Código", u"Nombre", u"Apellido", u"ACT_ESTA"}},
      {"a title too many",
       true,
       {u"Código", u"Nombre", u"Apellido", u"Estado", u"Otro"},
       true,
       names,
       {u"Código", u"Nombre", u"Apellido", u"Estado"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user_.dialogs.clear();
    rtl::TStringList titles;
    for (const auto& t : c.titles) titles.Add(t);
    // The dialog reads this local list through the global pointer, so the pointer is set back to
    // null below, before the list ends with the round.
    gSlTitulos = c.list ? &titles : nullptr;
    Texts labels, items;
    int width = 0;
    ShowWith([&](Hands& user) {
      labels = DisplayLabels();
      items = ChooserItems();
      width = captura_->DBGrid1->Width();
      user.Click(u"BitBtn2");
    });
    gSlTitulos = nullptr;
    EXPECT_EQ(DialogTexts(), c.message ? Texts{wrongCount} : Texts{});
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(items, c.items);
    // The grid has the same width in each case, with or without the message.
    EXPECT_EQ(width, 705);
    // The codes stay the field names whatever the titles.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(captura_->CmbCampos->CodeOf(i), names[static_cast<std::size_t>(i)]);
    EXPECT_EQ(captura_->CmbCampos->ItemIndex(), 0);
  }
}

// The first show leaves a field, a search text and a value behind on the same dialog object; the
// second would find them if showing did not reset them.
TEST_F(CapturaShow, EachShowStartsWithTheFirstFieldAndEmptySearchBoxes) {
  ShowWith([](Hands& user) {
    user.Choose(u"CmbCampos", 2);
    user.Type(u"edtBusqueda", u"Gó");
    user.Paste(u"edtValor", u"Ruiz");
    user.Click(u"BitBtn2");
  });
  ShowWith([](Hands& user) {
    EXPECT_EQ(user.Text(u"CmbCampos"), u"COD_EMPL");
    EXPECT_EQ(user.Text(u"edtBusqueda"), u"");
    EXPECT_EQ(user.Text(u"edtValor"), u"");
    user.Click(u"BitBtn2");
  });
}

// The order checks both changes: the button must become usable when rows appear and be disabled
// again when the next query has none.
TEST_F(CapturaShow, AcceptIsUsableOnlyWhileTheQueryHasRows) {
  for (const bool withRows : {false, true, false}) {
    SCOPED_TRACE(withRows ? "rows" : "no rows");
    captura_->CdsTmp->SetCommandText(withRows ? kEmployees : kNoEmployees);
    // Starts as the opposite of what is expected, so the check cannot pass unless the script ran.
    bool usable = !withRows;
    ShowWith([&](Hands& user) {
      usable = user.Usable(u"BitBtnAceptar");
      user.Click(u"BitBtn2");
    });
    EXPECT_EQ(usable, withRows);
  }
}

// Checked beforehand, so the show itself must be what changes it.
TEST_F(CapturaShow, ShowingRaisesTheQueryButton) {
  ASSERT_TRUE(captura_->ZSDBQbe1->Flat());
  ShowWith([&](Hands& user) { user.Click(u"BitBtn2"); });
  EXPECT_FALSE(captura_->ZSDBQbe1->Flat());
}

TEST_F(CapturaShow, TheVersionLabelCarriesThisYear) {
  const auto today =
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  const int year = static_cast<int>(today.year());
  // Pads the short year to two digits: 2026 gives "26" and the label "Versión 26.0 2026", while
  // 2105 would give "05".
  const std::string twoDigits = (year % 100 < 10 ? "0" : "") + std::to_string(year % 100);
  rtl::String label;
  ShowWith([&](Hands& user) {
    label = user.Text(u"LblVersion");
    user.Click(u"BitBtn2");
  });
  EXPECT_EQ(label, rtl::FromUtf8("Versión " + twoDigits + ".0 " + std::to_string(year)));
}

// On a row the double click does Accept's work, with the value collected, the variable name put in
// upper case and the destination filled, but closes with mrCancel. An opener therefore learns of
// the pick from gBoSeleccionado and not from the modal result. On an empty grid nothing changes,
// not even the letter case of the lists.
TEST_F(CapturaShow, ADoubleClickOnARowPicksItAndClosesTheDialog) {
  struct Case {
    const char* name;
    const char16_t* query;
    bool picked;
  };
  const Case cases[] = {
      {"empty grid", kNoEmployees, false},
      {"a row", kEmployees, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog does not clear the flag or the lists between shows, so each round starts by doing
    // it.
    gBoSeleccionado = false;
    captura_->FVariables->Clear();
    captura_->FDestino->Clear();
    captura_->FValores->Clear();
    captura_->FVariables->Add(u"cod_empl");
    captura_->FDestino->Add(u"cod_empl");
    auto destination = Destination(0);
    captura_->FDataSet = destination.get();
    captura_->CdsTmp->SetCommandText(c.query);
    vcl::TModalResult afterDblClick = -1;
    const vcl::TModalResult result = ShowWith([&](Hands& user) {
      // Moves to the last row, so that the picked 1004 cannot be the row the query opened on.
      user.Click(u"BtnUltimo");
      EXPECT_EQ(user.DblClick(u"DBGrid1"), ZW_OK);
      // Taken before the script's own cancel, because the final result is mrCancel in both cases
      // and would not tell them apart.
      afterDblClick = captura_->ModalResult();
      // Still open after a double click on nothing: the user cancels.
      if (afterDblClick == vcl::mrNone) user.Click(u"BitBtn2");
    });
    // An ordinary close, not Accept's result.
    EXPECT_EQ(afterDblClick, c.picked ? vcl::mrCancel : vcl::mrNone);
    EXPECT_EQ(result, vcl::mrCancel);
    EXPECT_EQ(gBoSeleccionado, c.picked);
    EXPECT_EQ(Lines(*captura_->FValores), c.picked ? Texts{u"1004"} : Texts{});
    EXPECT_EQ(Lines(*captura_->FVariables), c.picked ? Texts{u"COD_EMPL"} : Texts{u"cod_empl"});
    EXPECT_EQ(destination->State(), c.picked ? data::dsInsert : data::dsBrowse);
    if (c.picked) {
      EXPECT_EQ(destination->FieldByName(u"COD_EMPL")->AsString(), u"1004");
    }
    // The destination ends with this round, so the dialog must let go of it first.
    captura_->FDataSet = nullptr;
  }
  EXPECT_THAT(DialogTexts(), IsEmpty());
  EXPECT_THAT(user_.errors, IsEmpty());
}

// Accept leaves a flag that was already true. Whoever wants to read it after a show has to set it
// to false before.
TEST_F(CapturaShow, TheSelectionFlagIsNeverSetBack) {
  gBoSeleccionado = true;
  EXPECT_EQ(ShowWith([](Hands& user) { user.Click(u"BitBtnAceptar"); }), vcl::mrOk);
  EXPECT_TRUE(gBoSeleccionado);
}

// The application owns the dialog, so freeing it must lower the component count by exactly one.
// The texts are filled first so that their emptying can be seen.
TEST_F(CapturaShow, TheDialogLivesFromLoadToUnloadAndUnloadEmptiesItsTexts) {
  EXPECT_EQ(captura_->Owner(), vcl::Application());
  EXPECT_EQ(captura_->ClientWidth(), 721);
  EXPECT_EQ(captura_->ClientHeight(), 409);
  EXPECT_EQ(captura_->Caption(), u";");
  gStPermiteInsertar = u"S";
  gStPermiteModificar = u"S";
  gStBusquedaAnt = u"10";
  const int owned = vcl::Application()->ComponentCount();

  entry::LiberarCaptura();

  EXPECT_EQ(Captura, nullptr);
  EXPECT_EQ(vcl::Application()->ComponentCount(), owned - 1);
  EXPECT_EQ(gStPermiteInsertar, u"");
  EXPECT_EQ(gStPermiteModificar, u"");
  EXPECT_EQ(gStBusquedaAnt, u"");
  // A second unload finds nothing to free.
  entry::LiberarCaptura();
  // captura_ points to the freed dialog until it is set again here; the fixture's tear-down then
  // frees the new one. The values checked below are those of a new dialog, before SetUp's changes
  // such as FBoAbrir.
  entry::CrearCaptura();
  captura_ = Captura;
  ASSERT_NE(captura_, nullptr);
  EXPECT_TRUE(captura_->FVariables->Count() == 0 && captura_->FValores->Count() == 0);
  EXPECT_FALSE(captura_->FBoAbrir);
  EXPECT_EQ(captura_->FDataSet, nullptr);
}

}  // namespace
}  // namespace lookup_test
