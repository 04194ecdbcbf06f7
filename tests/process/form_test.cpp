// The process form as the user sees it: the date field, the calendar button, the evaluation
// option with its period combo, and the query button with the range it sends to the server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "entry/ModuleLifetime.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/handle_table.h"
#include "platform/vcl/message_box_flags.h"
#include "platform/vcl/window_api.h"
#include "process/DInsCalc.h"
#include "process/UInsCalc.h"
#include "server/demo/demo_data.h"
#include "support/sqlite_temp_file.h"
#include "vcl/recording_presenter.h"

namespace {

using rtl::EncodeDate;
using rtl::String;

// Drives the process form through the exported Zw window functions, finding controls by name, then
// checks the outcome in the form, the data module's query and the presenter that records errors,
// dialogs and message boxes. Each test starts with its own temporary SQLite demo database and a
// freshly loaded module, and the module is unloaded at the end. A date passes through three
// separate stages: typing runs the change handler, leaving the field moves the date to the first
// of its month, and the query button turns the date or the chosen period into the range
// parameters. The tests exercise these stages apart, because each one reports bad input
// differently.
constexpr char kPassword[] = "clave-demo";
// SetUp makes this the application title, and ExpectOnlyBox expects it as the caption of the box.
constexpr char16_t kTitle[] = u"Insignias (prueba)";

// Expected and actual text are compared as UTF-8 so that a failing check prints readable words.
std::string Utf8(const String& s) { return rtl::ToUtf8(s); }

class ProcessForm : public ::testing::Test {
 protected:
  // The title and the database must be in place before Load, which opens the form on that
  // database. A fatal failure in Load makes gtest skip the test body, but TearDown still runs.
  void SetUp() override {
    vcl::Application()->SetTitle(kTitle);
    NewDemo();
    Load();
  }

  // Awards in February 2024 (a leap year) and the two months before; the goal of 2024 has two
  // semesters.
  void NewDemo() {
    // Assigning here destroys the previous database object, so a test that calls NewDemo again
    // unloads the module first.
    database_ = std::make_unique<test_support::SqliteTempFile>();
    // The 5 is what the tests later expect as "Nro. Registros ( 5 )" for February 2024.
    server::CreateDemo(*database_->open(), 5, kPassword, EncodeDate(2024, 2, 15));
  }
  void TearDown() override {
    // The module goes first, while the database and the presenter it works with still exist as
    // members.
    entry::DescargarModulo();
    // The presenter only collects errors, so without this output a failed test would give no hint
    // of an error the form had shown.
    if (HasFailure())
      for (const auto& error : presenter_.errors) std::cerr << "error shown: " << Utf8(error.message) << "\n";
  }

  void Load() {
    const String path = database_->path().u16string();
    // The password literal repeats kPassword as UTF-16 text; change the two together.
    window_ =
        entry::CargarModulo({u"LOCAL", u"DEMO", path, u"demo", u"clave-demo", u"1", u"", u"1.0;15/02/2024"});
    ASSERT_NE(window_, 0u);
  }

  // Changes the data directly, without going through the form. What the form has already read does
  // not follow by itself.
  void Execute(const std::string& sql) { database_->open()->execute(sql); }
  // Both ends are inclusive. The demo year already has periods 1 and 2, so AddPeriods(3, 4) brings
  // 2024 to four periods.
  void AddPeriods(int from, int to) {
    for (int period = from; period <= to; ++period)
      Execute(
          "INSERT INTO ED_EVALU (COD_EMPR, ANO_OMET, RMT_OMET, PER_IODO, TRI_MEST, COD_EMPL, PUN_EVAL) "
          "VALUES (1, 2024, 1, " +
          std::to_string(period) + ", 'P" + std::to_string(period) + "', 1001, 80)");
  }

  // An unknown name is recorded as a failure and yields handle 0, but the test goes on, since
  // EXPECT does not return.
  ZwHwnd Control(const char16_t* name) {
    ZwHwnd found = 0;
    EXPECT_EQ(ZwFindControl(window_, name, &found), ZW_OK) << Utf8(name);
    return found;
  }
  // The name must exist: the object found for the handle is dereferenced at once.
  String Text(const char16_t* name) { return vcl::FindControl(Control(name))->Text(); }
  // Replaces the whole text and runs the change handler, but not the handling that belongs to
  // leaving the field. The status is returned unchecked because some tests type text on purpose
  // that the change handler cannot decode.
  int32_t Type(const char16_t* name, const String& text) {
    return ZwSetText(Control(name), text.c_str(), -1);
  }
  // The field gets the focus first, so that it is really the focused control that is left. A
  // failed ASSERT ends only this helper, not the calling test.
  void Leave(const char16_t* name) {
    ASSERT_EQ(ZwSetFocus(Control(name)), ZW_OK);
    ZwLeave(Control(name));
  }
  // Returns the status so that a test can tell a completed click (ZW_OK) from one that was aborted
  // or refused.
  int32_t Click(const char16_t* name) { return ZwClick(Control(name)); }
  // The index counts from 0, so index 1 of the period combo is "II Periodo".
  void Choose(const char16_t* name, int index) { ASSERT_EQ(ZwSetItemIndex(Control(name), index), ZW_OK); }
  // Answers with the visible output alone; the showing output is fetched because the call fills
  // both, but it does not affect the result.
  bool Showing(const char16_t* name) {
    int32_t visible = 0, showing = 0;
    ZwGetVisible(Control(name), &visible, &showing);
    return visible != 0;
  }
  // Only state 1 counts as checked. The variable starts at 0, so a call that leaves it untouched
  // reads as unchecked.
  bool Checked(const char16_t* name) {
    int32_t checked = 0;
    ZwGetChecked(Control(name), &checked);
    return checked == 1;
  }

  // The date typed and left, as the user enters a process date.
  void EnterDate(const String& text) {
    // For a readable date the field ends up on the first of that month: 15/02/2024 becomes
    // 01/02/2024.
    Type(u"edtFecInic", text);
    Leave(u"edtFecInic");
  }

  // The parameters belong to the query and outlive the click that set them, so tests can read the
  // last range used. A null P_FEC_INIC shows that no range has been set yet.
  data::TParams& QueryParams() { return DtmInsCalc->QryQbe->Params(); }
  rtl::TDateTime QueriedFrom() { return QueryParams().ParamByName(u"P_FEC_INIC").AsDateTime(); }
  rtl::TDateTime QueriedTo() { return QueryParams().ParamByName(u"P_FEC_FINA").AsDateTime(); }

  // Requires exactly one box since the list was last cleared, so a second message fails the test
  // too. The count is asserted first because the lines below index element 0.
  void ExpectOnlyBox(const String& text) {
    ASSERT_EQ(presenter_.boxes.size(), 1u);
    EXPECT_EQ(Utf8(presenter_.boxes[0].text), Utf8(text));
    EXPECT_EQ(Utf8(presenter_.boxes[0].caption), Utf8(kTitle));
    EXPECT_EQ(presenter_.boxes[0].flags, vcl::MB_ICONERROR | vcl::MB_OK);
  }

  // As a member it exists before SetUp loads the form, so errors raised during loading are
  // recorded as well.
  vcl_test::RecordingPresenter presenter_;
  std::unique_ptr<test_support::SqliteTempFile> database_;
  // Control searches beneath this handle. It belongs to one loading of the module, so Load must
  // run again after each unload.
  ZwHwnd window_ = 0;
};

TEST_F(ProcessForm, OpensInTheListViewOnTheFirstDayOfTheMonth) {
  rtl::Word year = 0, month = 0, day = 0;
  rtl::DecodeDate(rtl::Date(), year, month, day);
  // Pads the month to two digits: month 3 of 2025 gives "01/" + "0" + "3" + "/" + "2025", that is
  // 01/03/2025.
  const String expected = String(u"01/") + (month < 10 ? u"0" : u"") + rtl::FromUtf8(std::to_string(month)) +
                          u"/" + rtl::FromUtf8(std::to_string(year));
  EXPECT_EQ(Utf8(Text(u"edtFecInic")), Utf8(expected));
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 0 )");
  EXPECT_EQ(Utf8(Text(u"LblPeriodo")), "");
  EXPECT_FALSE(Showing(u"CmbSemestre"));
  EXPECT_FALSE(Checked(u"ChkEvalDes"));
  EXPECT_EQ(FrmInsCalc->PgeProceso->ActivePage(), FrmInsCalc->TbsRegistros);
  EXPECT_FALSE(FrmInsCalc->TbsProgreso->TabVisible());
  EXPECT_FALSE(FrmInsCalc->BitBtnErrores->Enabled());
  EXPECT_TRUE(FrmInsCalc->ZSDBQbe1->Enabled());
  EXPECT_TRUE(presenter_.errors.empty());

  struct Caption {
    const char16_t* control;
    const char* text;
  };
  // The period combo carries its prompt as text even while it is hidden.
  for (const Caption& c :
       {Caption{u"TbsRegistros", "Empleados a Procesar"}, Caption{u"TbsProgreso", "Estadísticas del Proceso"},
        Caption{u"lblSubProceso", "Procesando..."}, Caption{u"Label1", "Último Registro Procesado:"},
        Caption{u"Label2", "Tiempo Transcurrido:"}, Caption{u"LblItemActual", "0 de 0"},
        Caption{u"BitBtnActualizar", "Actualizar"}, Caption{u"BitBtnErrores", "&Errores"},
        Caption{u"Label3", "Fecha Proceso"}, Caption{u"ChkEvalDes", "Evaluacion de Desempeño"},
        Caption{u"CmbSemestre", "Seleccione Periodo"}})
    EXPECT_EQ(Utf8(Text(c.control)), c.text) << Utf8(c.control);
}

TEST_F(ProcessForm, RunningViewAndBackRestoreEveryControl) {
  // The running view is switched on directly, without a run, so only the switching of tabs and
  // controls is tested.
  FrmInsCalc->EnabledTabProgreso(true);
  EXPECT_EQ(FrmInsCalc->PgeProceso->ActivePage(), FrmInsCalc->TbsProgreso);
  EXPECT_TRUE(FrmInsCalc->TbsProgreso->TabVisible());
  EXPECT_TRUE(FrmInsCalc->BitBtnErrores->Enabled());
  EXPECT_FALSE(FrmInsCalc->ZSDBQbe1->Enabled());
  EXPECT_FALSE(FrmInsCalc->cmbEmpresa->Enabled());
  EXPECT_FALSE(FrmInsCalc->DBGFrm->Enabled());
  // While the view is running, a click on the query button is refused with a status, so no second
  // query can start from it.
  EXPECT_EQ(Click(u"ZSDBQbe1"), ZW_E_NOT_ACCESSIBLE);
  FrmInsCalc->EnabledTabProgreso(false);
  EXPECT_EQ(FrmInsCalc->PgeProceso->ActivePage(), FrmInsCalc->TbsRegistros);
  EXPECT_FALSE(FrmInsCalc->TbsProgreso->TabVisible());
  EXPECT_FALSE(FrmInsCalc->BitBtnErrores->Enabled());
  EXPECT_TRUE(FrmInsCalc->ZSDBQbe1->Enabled());
  EXPECT_TRUE(FrmInsCalc->cmbEmpresa->Enabled());
  EXPECT_TRUE(FrmInsCalc->DBGFrm->Enabled());
}

TEST_F(ProcessForm, ResizingKeepsTheRefreshButtonCentredInTheProgressTab) {
  FrmInsCalc->CambiarTamano(700, 517);
  // Centring means half of the space left beside a button width of 94, with integer division.
  EXPECT_EQ(FrmInsCalc->BitBtnActualizar->Left(), (FrmInsCalc->TbsProgreso->Width() - 94) / 2);
  FrmInsCalc->CambiarTamano(648, 517);
  EXPECT_EQ(FrmInsCalc->TbsProgreso->Width(), 601);
  // Follows from the tab width of 601: (601 - 94) / 2 = 507 / 2, which truncates to 253.
  EXPECT_EQ(FrmInsCalc->BitBtnActualizar->Left(), 253);
}

TEST_F(ProcessForm, TheDateFieldTakesOnlyDigitsTheSeparatorAndBackspace) {
  Type(u"edtFecInic", u"1");
  // Covers a letter, a space, a wrong separator and two characters beyond ASCII; the text must
  // stay "1" after all of them.
  for (char16_t key : {u'a', u' ', u'-', u'\u00e9', u'\u20ac'}) ZwKeyPress(Control(u"edtFecInic"), key);
  EXPECT_EQ(Utf8(Text(u"edtFecInic")), "1");
  // The text grows from "1" to "15", "15/" and "15/0", then the backspace removes the 0.
  for (char16_t key : {u'5', u'/', u'0', u'\b'}) ZwKeyPress(Control(u"edtFecInic"), key);
  EXPECT_EQ(Utf8(Text(u"edtFecInic")), "15/");
}

TEST_F(ProcessForm, LeavingTheDateMovesItToTheFirstOfTheMonthAndEmptiesTheList) {
  // Fills the list first; otherwise the later count of 0 would prove nothing.
  EnterDate(u"15/02/2024");
  ASSERT_EQ(Click(u"ZSDBQbe1"), ZW_OK);
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 5 )");

  EnterDate(u"15/03/2024");
  EXPECT_EQ(Utf8(Text(u"edtFecInic")), "01/03/2024");
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 0 )");
  EXPECT_EQ(DtmInsCalc->QryQbe->RecordCount(), 0);
  EXPECT_FALSE(Checked(u"ChkEvalDes"));
  EXPECT_EQ(gInAnoProc, 2024);
  EXPECT_TRUE(presenter_.dialogs.empty());
}

TEST_F(ProcessForm, LeavingAnEmptyOrUnreadableDateSaysSoAndKeepsTheFocus) {
  // One text is empty, the other has the right shape but names a day that does not exist. Both
  // must take the same path.
  for (const char16_t* text : {u"", u"31/02/2024"}) {
    // Drops the dialog of the previous round so that the count of 1 holds for this text alone.
    presenter_.dialogs.clear();
    Type(u"edtFecInic", text);
    Leave(u"edtFecInic");
    ASSERT_EQ(presenter_.dialogs.size(), 1u) << Utf8(text);
    EXPECT_EQ(Utf8(presenter_.dialogs[0].message), "Formato de Fecha Invalido!!!");
    EXPECT_EQ(presenter_.dialogs[0].type, vcl::mtError);
    EXPECT_EQ(presenter_.dialogs[0].buttons, vcl::TMsgDlgButtons{vcl::mbOK});
    int32_t focused = 0;
    ZwGetFocused(Control(u"edtFecInic"), &focused);
    EXPECT_EQ(focused, 1);
    // The rejected text stays as typed, so the user can correct it.
    EXPECT_EQ(Utf8(Text(u"edtFecInic")), Utf8(text));
  }
}

TEST_F(ProcessForm, ThePickedCalendarDateIsCopiedAndTheListEmptied) {
  EnterDate(u"15/02/2024");
  ASSERT_EQ(Click(u"ZSDBQbe1"), ZW_OK);
  // The hook must be set before the click, because the calendar is modal and the click returns
  // only once it has closed. The modal result set here is what closes it.
  presenter_.onModalShown = [](vcl::TForm& calendar) {
    calendar.FindChildControl(u"edtFecha")->SetText(u"20/01/2024");
    calendar.SetModalResult(vcl::mrOk);
  };
  ASSERT_EQ(Click(u"ZsFecInic"), ZW_OK);
  // A picked date is copied as it is; only leaving the field moves a date to the first of the
  // month.
  EXPECT_EQ(Utf8(Text(u"edtFecInic")), "20/01/2024");
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 0 )");
  // The list is emptied through the query itself, with company -1, so this parameter shows that it
  // was reset and not merely hidden.
  EXPECT_EQ(QueryParams().ParamByName(u"P_COD_EMPR").AsInteger(), -1);
}

TEST_F(ProcessForm, ClosingTheCalendarWithoutAPickKeepsTheDateButEmptiesTheList) {
  EnterDate(u"15/02/2024");
  ASSERT_EQ(Click(u"ZSDBQbe1"), ZW_OK);
  presenter_.onModalShown = [](vcl::TForm& calendar) { calendar.SetModalResult(vcl::mrCancel); };
  ASSERT_EQ(Click(u"ZsFecInic"), ZW_OK);
  // The first of February comes from EnterDate, which left the field earlier, and not from the
  // calendar.
  EXPECT_EQ(Utf8(Text(u"edtFecInic")), "01/02/2024");
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 0 )");
}

TEST_F(ProcessForm, FebruaryOfALeapYearRunsToThe29th) {
  EnterDate(u"15/02/2024");
  ASSERT_EQ(Click(u"ZSDBQbe1"), ZW_OK);
  EXPECT_EQ(QueryParams().ParamByName(u"P_COD_EMPR").AsInteger(), 1);
  EXPECT_EQ(QueriedFrom(), EncodeDate(2024, 2, 1));
  // The range runs to the real end of the month, which is the 29th because 2024 is a leap year.
  EXPECT_EQ(QueriedTo(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(gDtFecInicPeri, EncodeDate(2024, 2, 1));
  EXPECT_EQ(gDtFecFinaPeri, EncodeDate(2024, 2, 29));
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 5 )");
  // The trailing space is part of the label.
  EXPECT_EQ(DtmInsCalc->QryQbe->FieldByName(u"COD_EMPL")->DisplayLabel(), u"Identificación ");
}

TEST_F(ProcessForm, AnUnreadableDateAtTheQueryRunsOverDecember1899) {
  Type(u"edtFecInic", u"31/02/2024");  // not left: only the change handler ran, and failed
  ASSERT_EQ(presenter_.errors.size(), 1u);
  EXPECT_EQ(presenter_.errors[0].className, "EConvertError");
  ASSERT_EQ(Click(u"ZSDBQbe1"), ZW_OK);
  // An undecodable date counts as day zero of TDateTime, 30 December 1899, and the range is the
  // whole month around it. The field is not empty, so the message about a missing date does not
  // appear.
  EXPECT_EQ(QueriedFrom(), EncodeDate(1899, 12, 1));
  EXPECT_EQ(QueriedTo(), EncodeDate(1899, 12, 31));
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 0 )");
  EXPECT_TRUE(presenter_.boxes.empty());
}

TEST_F(ProcessForm, TheQueryButtonWantsADate) {
  Type(u"edtFecInic", u"");
  Click(u"ZSDBQbe1");  // the button ends its click quietly
  ExpectOnlyBox(u"Debe seleccionar la fecha de proceso.");
  // Still null, so the click stopped before it set a range.
  EXPECT_TRUE(QueryParams().ParamByName(u"P_FEC_INIC").IsNull());
}

TEST_F(ProcessForm, WithTheOptionOnThePeriodIsCheckedBeforeTheDate) {
  EnterDate(u"15/02/2024");
  Click(u"ChkEvalDes");
  ASSERT_TRUE(Checked(u"ChkEvalDes"));
  Type(u"edtFecInic", u"");  // fails to decode: the option stays on
  ASSERT_TRUE(Checked(u"ChkEvalDes"));
  Click(u"ZSDBQbe1");  // the button ends its click quietly
  // Both the period and the date are missing here, and the single box names the period, which
  // fixes the order of the checks.
  ExpectOnlyBox(u"Debe seleccionar un periodo.");
  EXPECT_TRUE(QueryParams().ParamByName(u"P_FEC_INIC").IsNull());
}

TEST_F(ProcessForm, TheOptionOffersOneItemPerPeriodAndTheChoiceSetsTheRange) {
  EnterDate(u"15/02/2024");
  Click(u"ChkEvalDes");
  ASSERT_TRUE(Checked(u"ChkEvalDes"));
  EXPECT_TRUE(presenter_.boxes.empty());
  EXPECT_TRUE(Showing(u"CmbSemestre"));
  vcl::TComboBox* combo = FrmInsCalc->CmbSemestre;
  ASSERT_EQ(combo->Items().Count(), 2);
  EXPECT_EQ(Utf8(combo->Items()[0]), "I Periodo");
  EXPECT_EQ(Utf8(combo->Items()[1]), "II Periodo");
  // Nothing is preselected: the combo shows its prompt until the user chooses.
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(Utf8(combo->Text()), "Seleccione Periodo");
  EXPECT_EQ(gInNroMeta, server::kDemoGoal);

  // Two periods split the year into runs of 12 / 2 = 6 months, so index 1 covers months 7 to 12.
  // The choice updates the label at once, but the query range changes only with the next click.
  Choose(u"CmbSemestre", 1);
  EXPECT_EQ(Utf8(Text(u"LblPeriodo")), "Periodo del 01/Jul/2024 al 31/Dic/2024");
  ASSERT_EQ(Click(u"ZSDBQbe1"), ZW_OK);
  EXPECT_EQ(QueriedFrom(), EncodeDate(2024, 7, 1));
  EXPECT_EQ(QueriedTo(), EncodeDate(2024, 12, 31));
  // The demo awards end in February 2024, so the second semester finds none.
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 0 )");

  Choose(u"CmbSemestre", 0);
  EXPECT_EQ(Utf8(Text(u"LblPeriodo")), "Periodo del 01/Ene/2024 al 30/Jun/2024");
  ASSERT_EQ(Click(u"ZSDBQbe1"), ZW_OK);
  EXPECT_EQ(QueriedFrom(), EncodeDate(2024, 1, 1));
  EXPECT_EQ(QueriedTo(), EncodeDate(2024, 6, 30));
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 5 )");
  // Running the query must not clear the label of the chosen period.
  EXPECT_EQ(Utf8(Text(u"LblPeriodo")), "Periodo del 01/Ene/2024 al 30/Jun/2024");
}

TEST_F(ProcessForm, FourPeriodsGiveQuarters) {
  AddPeriods(3, 4);
  EnterDate(u"15/02/2024");
  Click(u"ChkEvalDes");
  ASSERT_EQ(FrmInsCalc->CmbSemestre->Items().Count(), 4);
  // Four periods last three months each, so index 2 starts in month 2 * 3 + 1 = 7 and ends in
  // month 9.
  Choose(u"CmbSemestre", 2);
  EXPECT_EQ(Utf8(Text(u"LblPeriodo")), "Periodo del 01/Jul/2024 al 30/Sep/2024");
  ASSERT_EQ(Click(u"ZSDBQbe1"), ZW_OK);
  EXPECT_EQ(QueriedFrom(), EncodeDate(2024, 7, 1));
  EXPECT_EQ(QueriedTo(), EncodeDate(2024, 9, 30));
  Choose(u"CmbSemestre", 3);
  EXPECT_EQ(Utf8(Text(u"LblPeriodo")), "Periodo del 01/Oct/2024 al 31/Dic/2024");
}

TEST_F(ProcessForm, SixPeriodsGiveTwoMonthRunsWithTheLeapFebruary) {
  AddPeriods(3, 6);
  EnterDate(u"15/02/2024");
  Click(u"ChkEvalDes");
  ASSERT_EQ(FrmInsCalc->CmbSemestre->Items().Count(), 6);
  // Six periods last two months each; the first ends with February and so needs the leap day.
  Choose(u"CmbSemestre", 0);
  EXPECT_EQ(Utf8(Text(u"LblPeriodo")), "Periodo del 01/Ene/2024 al 29/Feb/2024");
  ASSERT_EQ(Click(u"ZSDBQbe1"), ZW_OK);
  EXPECT_EQ(QueriedFrom(), EncodeDate(2024, 1, 1));
  EXPECT_EQ(QueriedTo(), EncodeDate(2024, 2, 29));
  EXPECT_EQ(Utf8(Text(u"LblNroReg")), "Nro. Registros ( 5 )");
}

TEST_F(ProcessForm, APeriodCountWithoutARangeRunsNoQuery) {
  // Together with the two demo periods this makes five, a count that does not divide the twelve
  // months evenly.
  AddPeriods(3, 5);
  EnterDate(u"15/02/2024");
  Click(u"ChkEvalDes");
  ASSERT_EQ(FrmInsCalc->CmbSemestre->Items().Count(), 5);
  Choose(u"CmbSemestre", 4);
  // The combo still offers all five items, but a choice without a range leaves the label empty.
  EXPECT_EQ(Utf8(Text(u"LblPeriodo")), "");
  Click(u"ZSDBQbe1");  // the button ends its click quietly
  ExpectOnlyBox(
      u"No se puede determinar el rango de fechas del periodo: el año 2024 tiene 5 periodos de "
      u"evaluación y solo se admiten 1, 2, 3, 4, 6 o 12.");
  EXPECT_TRUE(QueryParams().ParamByName(u"P_FEC_INIC").IsNull());
}

TEST_F(ProcessForm, EachMissingStepOfTheEvaluationSaysWhatIsMissing) {
  struct Case {
    const char* name;
    const char* setup;
    const char16_t* date;
    const char16_t* message;
  };
  // Each row breaks one precondition of the evaluation. The second needs no SQL, because the demo
  // has a goal for 2024 and the date lies in 2023.
  const Case cases[] = {
      {"no area objective", "DELETE FROM BP_OBARI", u"15/02/2024",
       u"No Existe objetivo de area para el proceso de Insignias.\r\nPor favor válide el programa ZBpObjar"},
      {"no goal for the year", nullptr, u"15/02/2023",
       u"No existe meta para el proceso de insignias año 2023.\r\nPor favor verifique el programa ZEdMetas."},
      {"no periods", "DELETE FROM ED_EVALU", u"15/02/2024",
       u"No existe periodos establecidos para ejecutar el proceso de insignias año 2024.\r\nPor favor "
       u"verifique la "
       u"tabla ED_EVALU."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp or the previous round has left a module loaded, and it must be gone before NewDemo
    // replaces its database.
    entry::DescargarModulo();
    NewDemo();
    // Runs between creating and loading, so the form sees the reduced data from its first read.
    if (c.setup != nullptr) Execute(c.setup);
    Load();
    presenter_.boxes.clear();
    EnterDate(c.date);
    // The click itself reports the abort, and the option must be off again afterwards with no
    // period combo left behind.
    EXPECT_EQ(Click(u"ChkEvalDes"), ZW_ABORTED);
    ExpectOnlyBox(c.message);
    EXPECT_FALSE(Checked(u"ChkEvalDes"));
    EXPECT_FALSE(Showing(u"CmbSemestre"));
    EXPECT_EQ(Utf8(Text(u"LblPeriodo")), "");
  }
}

TEST_F(ProcessForm, ChangingTheCompanySwitchesTheOptionOff) {
  EnterDate(u"15/02/2024");
  Click(u"ChkEvalDes");
  ASSERT_TRUE(Showing(u"CmbSemestre"));
  // The option and its periods were set up for the earlier selection, so they must not survive a
  // new choice of company.
  Choose(u"cmbEmpresa", 0);
  EXPECT_FALSE(Checked(u"ChkEvalDes"));
  EXPECT_FALSE(Showing(u"CmbSemestre"));
  EXPECT_EQ(vcl::Application()->Tag(), 1);
}

TEST_F(ProcessForm, TheDateFieldIsWrittenAndReadInOneFormat) {
  // The form is loaded again under the changed settings, so that it both writes its first date and
  // reads the typed one with them.
  entry::DescargarModulo();
  // A copy, because the settings are global and would otherwise carry over into later tests.
  const rtl::TFormatSettings saved = rtl::FormatSettings();
  rtl::FormatSettings().ShortDateFormat = u"yyyy-mm-dd";
  rtl::FormatSettings().DateSeparator = u'-';
  Load();
  rtl::Word year = 0, month = 0, day = 0;
  rtl::DecodeDate(rtl::Date(), year, month, day);
  EXPECT_EQ(Utf8(Text(u"edtFecInic")), Utf8(rtl::FormatDateTime(u"yyyy-mm-dd", EncodeDate(year, month, 1))));
  EnterDate(u"2024-02-15");
  EXPECT_EQ(Utf8(Text(u"edtFecInic")), "2024-02-01");
  const int32_t clicked = Click(u"ZSDBQbe1");
  // Restored before the ASSERT below, which would leave the test on failure and skip the
  // restoration. That is why the click status is kept in a variable.
  rtl::FormatSettings() = saved;
  ASSERT_EQ(clicked, ZW_OK);
  EXPECT_EQ(QueriedFrom(), EncodeDate(2024, 2, 1));
  EXPECT_EQ(QueriedTo(), EncodeDate(2024, 2, 29));
  EXPECT_TRUE(presenter_.dialogs.empty());
}

}  // namespace
