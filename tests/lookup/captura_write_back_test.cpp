// Accept and its write-back: the values collected, the destination's mode and fields, the stops
// with their messages, the lookup control and the Tag a destination field sees.
#include <gmock/gmock.h>

#include "captura_fixture.h"
#include "platform/rtl/exceptions.h"

namespace lookup_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Texts = std::vector<rtl::String>;

// The three lists work by line: a line of FVariables names a field of the query, the same line of
// FDestino the destination field that takes its value, and FValores collects the values as text.
class CapturaWriteBack : public CapturaTest {
 protected:
  // The usual opener's lists, in the letter case and with the blanks a caller leaves.
  void Lists(const Texts& variables, const Texts& destinations) {
    // Adds to what is there, so a test that shows the dialog for several cases clears the lists
    // before each one.
    for (const auto& v : variables) captura_->FVariables->Add(v);
    for (const auto& d : destinations) captura_->FDestino->Add(d);
  }
  // Shows the dialog, moves to the second row (1002 Luis) and presses Accept.
  vcl::TModalResult AcceptSecondRow() {
    // One step on from the first row, so a value of 1001 would show that the row the query opened
    // on was taken instead of the current one.
    return ShowWith([](Hands& user) {
      EXPECT_EQ(user.Click(u"BtnSiguiente"), ZW_OK);
      EXPECT_EQ(user.Click(u"BitBtnAceptar"), ZW_OK);
    });
  }
};

// A destination with records is put in edit mode if gStPermiteModificar is "S", an empty one in
// insert mode if gStPermiteInsertar is "S"; one already in edit mode needs neither. In the browse
// cases with one permission given, the other is refused, so a mix-up of the two flags would fail.
// The values are collected even when nothing is written.
TEST_F(CapturaWriteBack, TheDestinationsModeDecidesWhetherTheRowIsWritten) {
  enum Start { Browse, Editing };
  struct Case {
    const char* name;
    int rows;
    Start start;
    const char16_t* permiteModificar;
    const char16_t* permiteInsertar;
    data::TDataSetState state;
    bool written;
  };
  const Case cases[] = {
      {"records, edit allowed", 1, Browse, u"S", u"N", data::dsEdit, true},
      {"records, edit refused", 1, Browse, u"N", u"S", data::dsBrowse, false},
      {"records, lower-case s refuses", 1, Browse, u"s", u"S", data::dsBrowse, false},
      {"empty, insert allowed", 0, Browse, u"N", u"S", data::dsInsert, true},
      {"empty, insert refused", 0, Browse, u"S", u"N", data::dsBrowse, false},
      {"already editing, nothing allowed", 1, Editing, u"N", u"N", data::dsEdit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    captura_->FVariables->Clear();
    captura_->FDestino->Clear();
    captura_->FValores->Clear();
    user_.dialogs.clear();
    Lists({u" cod_empl ", u"nom_empl"}, {u"COD_EMPL", u" nom_empl "});
    auto destination = Destination(c.rows);
    if (c.start == Editing) destination->Edit();
    captura_->FDataSet = destination.get();
    gStPermiteModificar = c.permiteModificar;
    gStPermiteInsertar = c.permiteInsertar;

    EXPECT_EQ(AcceptSecondRow(), vcl::mrOk);

    // Accept writes the names back to the lists without blanks and in upper case, so " cod_empl "
    // becomes "COD_EMPL", also where the write is refused.
    EXPECT_THAT(Lines(*captura_->FVariables), ElementsAre(u"COD_EMPL", u"NOM_EMPL"));
    EXPECT_THAT(Lines(*captura_->FDestino), ElementsAre(u"COD_EMPL", u"NOM_EMPL"));
    EXPECT_THAT(Lines(*captura_->FValores), ElementsAre(u"1002", u"Luis"));
    EXPECT_THAT(DialogTexts(), IsEmpty());
    EXPECT_EQ(destination->State(), c.state);
    const rtl::String code = destination->FieldByName(u"COD_EMPL")->AsString();
    const rtl::String name = destination->FieldByName(u"NOM_EMPL")->AsString();
    if (c.written) {
      EXPECT_EQ(code, u"1002");
      EXPECT_EQ(name, u"Luis");
    } else {
      // An untouched destination still has the record that Destination made, or reads as empty
      // when it has none.
      EXPECT_EQ(code, c.rows > 0 ? u"9000" : u"");
      EXPECT_EQ(name, c.rows > 0 ? u"Previo" : u"");
    }
    captura_->FDataSet = nullptr;
  }
}

// Accept appends to FValores and does not clear it. After the second show the new values begin at
// index 2, so an opener that reads by line number has to empty the list before it shows the dialog
// again.
TEST_F(CapturaWriteBack, ValuesOfAnEarlierAcceptStayAheadOfTheNewOnes) {
  Lists({u"COD_EMPL", u"NOM_EMPL"}, {});
  EXPECT_EQ(ShowWith([](Hands& user) { user.Click(u"BitBtnAceptar"); }), vcl::mrOk);
  EXPECT_EQ(AcceptSecondRow(), vcl::mrOk);
  EXPECT_THAT(Lines(*captura_->FValores), ElementsAre(u"1001", u"Ana", u"1002", u"Luis"));
}

// FDataSet is null here, as it is in a newly made dialog. The variable names are put in upper case
// all the same.
TEST_F(CapturaWriteBack, WithoutDestinationTheValuesAreOnlyCollected) {
  // No destination lines at all: they are never read.
  Lists({u"ape_empl", u"ACT_ESTA"}, {});
  EXPECT_EQ(AcceptSecondRow(), vcl::mrOk);
  EXPECT_THAT(Lines(*captura_->FValores), ElementsAre(u"Gómez", u"A"));
  EXPECT_THAT(Lines(*captura_->FVariables), ElementsAre(u"APE_EMPL", u"ACT_ESTA"));
  EXPECT_THAT(DialogTexts(), IsEmpty());
  EXPECT_THAT(user_.errors, IsEmpty());
}

// With no destination an unknown name gets no message of its own: looking up the field raises
// EDatabaseError, which reaches ShowError and makes the click return ZW_E_HANDLER. The dialog
// still closes with mrOk, the value before the bad line stays collected, and the line after it is
// not reached.
TEST_F(CapturaWriteBack, WithoutDestinationAnUnknownVariableEndsInTheFieldError) {
  Lists({u"COD_EMPL", u"NO_EXISTE", u"NOM_EMPL"}, {});
  EXPECT_EQ(ShowWith([](Hands& user) { EXPECT_EQ(user.Click(u"BitBtnAceptar"), ZW_E_HANDLER); }), vcl::mrOk);
  EXPECT_THAT(Lines(*captura_->FValores), ElementsAre(u"1001"));
  ASSERT_EQ(user_.errors.size(), 1u);
  EXPECT_EQ(user_.errors[0].className, "EDatabaseError");
  EXPECT_NE(user_.errors[0].message.find(u"NO_EXISTE"), rtl::String::npos);
  EXPECT_THAT(DialogTexts(), IsEmpty());
}

// Lines are handled one after the other and nothing is undone. The value is collected before the
// destination line is looked at, so an empty destination line leaves both 1001 and Ana in
// FValores, while an empty or unknown variable leaves just 1001. Messages count lines from 1 and
// give the name as cleaned: " nom_emp " is reported as <NOM_EMP>.
TEST_F(CapturaWriteBack, AFaultyLineStopsWithItsMessageAndKeepsWhatWasDone) {
  struct Case {
    const char* name;
    Texts variables;
    Texts destinations;
    const char16_t* message;
    Texts values;
    Texts destinationsAfter;
    bool nameWritten;
  };
  const Case cases[] = {
      {"empty variable line",
       {u"cod_empl", u"   ", u"NOM_EMPL"},
       {u"COD_EMPL", u"NOM_EMPL", u"NOM_EMPL"},
       u"[Error en VARIABLES][Linea (2) vacia ]",
       {u"1001"},
       {u"COD_EMPL", u"NOM_EMPL", u"NOM_EMPL"},
       false},
      {"variable that is no field of the query",
       {u"cod_empl", u" nom_emp "},
       {u"COD_EMPL", u"NOM_EMPL"},
       u"[Error en VARIABLES][no existe variable <NOM_EMP> en Query ]",
       {u"1001"},
       {u"COD_EMPL", u"NOM_EMPL"},
       false},
      {"empty destination line",
       {u"cod_empl", u"nom_empl"},
       {u" cod_empl", u"  "},
       u"[Error en DESTINO][Linea (2) vacia ]",
       {u"1001", u"Ana"},
       {u"COD_EMPL", u""},
       false},
      {"no faulty line",
       {u"cod_empl", u"nom_empl"},
       {u"cod_empl", u"nom_empl"},
       nullptr,
       {u"1001", u"Ana"},
       {u"COD_EMPL", u"NOM_EMPL"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    captura_->FVariables->Clear();
    captura_->FDestino->Clear();
    captura_->FValores->Clear();
    user_.dialogs.clear();
    Lists(c.variables, c.destinations);
    auto destination = Destination(0);
    // The destination is empty and inserting is allowed by the set-up, so the first good line
    // opens a new record.
    captura_->FDataSet = destination.get();

    // The stop does not keep the dialog open.
    EXPECT_EQ(ShowWith([](Hands& user) { user.Click(u"BitBtnAceptar"); }), vcl::mrOk);

    if (c.message != nullptr) {
      ASSERT_EQ(user_.dialogs.size(), 1u);
      EXPECT_EQ(user_.dialogs[0].text, c.message);
      // Sets these stops apart from the lookup control's message, which is shown as mtError.
      EXPECT_NE(user_.dialogs[0].type, vcl::mtError);
    } else {
      EXPECT_THAT(DialogTexts(), IsEmpty());
    }
    EXPECT_EQ(Lines(*captura_->FValores), c.values);
    EXPECT_EQ(Lines(*captura_->FDestino), c.destinationsAfter);
    // The stop is a message and not an exception, so nothing reaches ShowError.
    EXPECT_THAT(user_.errors, IsEmpty());
    // The first line went into the new record before the stop.
    EXPECT_EQ(destination->State(), data::dsInsert);
    EXPECT_EQ(destination->FieldByName(u"COD_EMPL")->AsString(), u"1001");
    EXPECT_EQ(destination->FieldByName(u"NOM_EMPL")->AsString(), c.nameWritten ? u"Ana" : u"");
    captura_->FDataSet = nullptr;
  }
}

// A missing line is not treated like a blank one: reading past the end of FDestino raises
// EListError in place of a message. Both values were collected by then, and the first was already
// written. The modal result is mrOk here too.
TEST_F(CapturaWriteBack, ADestinationLineMissingEndsInTheListError) {
  Lists({u"COD_EMPL", u"NOM_EMPL"}, {u"COD_EMPL"});
  auto destination = Destination(0);
  captura_->FDataSet = destination.get();
  EXPECT_EQ(ShowWith([](Hands& user) { EXPECT_EQ(user.Click(u"BitBtnAceptar"), ZW_E_HANDLER); }), vcl::mrOk);
  ASSERT_EQ(user_.errors.size(), 1u);
  EXPECT_EQ(user_.errors[0].className, "EListError");
  EXPECT_THAT(Lines(*captura_->FValores), ElementsAre(u"1001", u"Ana"));
  EXPECT_EQ(destination->FieldByName(u"COD_EMPL")->AsString(), u"1001");
  captura_->FDataSet = nullptr;
}

TEST_F(CapturaWriteBack, TheLookUpControlReceivesItsFieldWhileTheDestinationIsWritten) {
  const rtl::String notFound =
      u" Error de parametrización de componente [EdtCodigo] campo LookUpField [ no_existe ] no encontrado en "
      u"query de consulta ";
  struct Case {
    const char* name;
    const char16_t* lookUpField;
    const char16_t* permiteInsertar;
    const char16_t* value;
    int errorDialogs;
  };
  const Case cases[] = {
      {"field found, blanks and letter case aside", u" ape_empl ", u"S", u"Gómez", 0},
      {"no field wanted", u"", u"S", u"", 0},
      // Shown for each line written; the write-back goes on.
      {"field not in the query", u" no_existe ", u"S", u"anterior", 2},
      {"destination left as it is", u"APE_EMPL", u"N", u"anterior", 0},
  };
  auto control = rtl::CreateUnowned<LookUpEdit>();
  control->SetName(u"EdtCodigo");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    captura_->FVariables->Clear();
    captura_->FDestino->Clear();
    user_.dialogs.clear();
    Lists({u"COD_EMPL", u"NOM_EMPL"}, {u"COD_EMPL", u"NOM_EMPL"});
    auto destination = Destination(0);
    captura_->FDataSet = destination.get();
    gStPermiteInsertar = c.permiteInsertar;
    control->field = c.lookUpField;
    control->value = u"anterior";
    gCmpLookUp = control.get();

    EXPECT_EQ(AcceptSecondRow(), vcl::mrOk);

    EXPECT_EQ(control->value, c.value);
    EXPECT_EQ(static_cast<int>(user_.dialogs.size()), c.errorDialogs);
    for (const auto& dialog : user_.dialogs) {
      EXPECT_EQ(dialog.text, notFound);
      EXPECT_EQ(dialog.type, vcl::mtError);
    }
    const bool written = rtl::String(c.permiteInsertar) == u"S";
    EXPECT_EQ(destination->FieldByName(u"NOM_EMPL")->AsString(), written ? u"Luis" : u"");
    gCmpLookUp = nullptr;
    captura_->FDataSet = nullptr;
  }
}

// While a value is assigned, handlers of the destination field can tell from the Tag that it comes
// from the lookup. The 1000 is added to the field's own Tag and taken off again: 7 is seen as 1007
// and -3 as 997.
TEST_F(CapturaWriteBack, ADestinationFieldSeesItsTagRaisedBy1000OnlyWhileItIsAssigned) {
  Lists({u"COD_EMPL", u"NOM_EMPL"}, {u"COD_EMPL", u"NOM_EMPL"});
  auto destination = Destination(1);
  captura_->FDataSet = destination.get();
  data::TField* code = destination->FieldByName(u"COD_EMPL");
  data::TField* name = destination->FieldByName(u"NOM_EMPL");
  // Two different starting values, one of them negative, show that the Tag is raised and not
  // simply set to a fixed number.
  code->SetTag(7);
  name->SetTag(-3);
  std::vector<int> seen;
  code->OnValidate = [&](data::TField* field) { seen.push_back(field->Tag()); };
  code->OnChange = [&](data::TField* field) { seen.push_back(field->Tag()); };
  // The second field refuses the value: its Tag comes back all the same.
  name->OnValidate = [&](data::TField* field) {
    seen.push_back(field->Tag());
    throw rtl::EDatabaseError(u"Nombre rechazado");
  };

  EXPECT_EQ(ShowWith([](Hands& user) {
              user.Click(u"BtnSiguiente");
              EXPECT_EQ(user.Click(u"BitBtnAceptar"), ZW_E_HANDLER);
            }),
            vcl::mrOk);

  // The first field is validated and then changed, which gives 1007 twice. The second is seen
  // once, because its validation throws before any change.
  EXPECT_THAT(seen, ElementsAre(1007, 1007, 997));
  EXPECT_EQ(code->Tag(), 7);
  EXPECT_EQ(name->Tag(), -3);
  EXPECT_EQ(code->AsString(), u"1002");
  // The refused field keeps its old text while the first one already holds 1002: an error in the
  // middle does not take back earlier assignments.
  EXPECT_EQ(name->AsString(), u"Previo");
  ASSERT_EQ(user_.errors.size(), 1u);
  EXPECT_EQ(user_.errors[0].message, u"Nombre rechazado");
  captura_->FDataSet = nullptr;
}

}  // namespace
}  // namespace lookup_test
