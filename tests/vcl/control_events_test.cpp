// Handlers fire as the platform fires them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/utf.h"
#include "platform/vcl/button.h"
#include "platform/vcl/check_box.h"
#include "platform/vcl/combo_box.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/form.h"
#include "platform/vcl/memo.h"
#include "platform/vcl/panel.h"
#include "platform/vcl/radio_group.h"

using namespace vcl;

namespace {

class EventsTest : public ::testing::Test {
 protected:
  template <class T>
  T* Add(const char16_t* name, TWinControl* parent = nullptr) {
    T* control = rtl::Create<T>(form.get());
    control->SetName(name);
    control->SetParent(parent != nullptr ? parent : form.get());
    return control;
  }
  // Handler that logs "<name>.<event>".
  TNotifyEvent Log(const std::string& what) {
    return [this, what](rtl::TObject* sender) {
      log.push_back(rtl::ToUtf8(dynamic_cast<rtl::TComponent*>(sender)->Name()) + "." + what);
    };
  }

  rtl::ComponentPtr<TForm> form = rtl::CreateUnowned<TForm>();
  std::vector<std::string> log;
};

}  // namespace

// Three changes give three clicks: set to true, set to false, and the user's click that checks it
// again.
TEST_F(EventsTest, CheckBoxClickFiresAlsoWhenCheckedIsSetByProgram) {
  auto* check = Add<TCheckBox>(u"ChkEvalDes");
  check->OnClick = Log("click");
  check->SetChecked(true);
  check->SetChecked(true);  // no change, no click
  check->SetChecked(false);
  check->UserClick();
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(log, (std::vector<std::string>{"ChkEvalDes.click", "ChkEvalDes.click", "ChkEvalDes.click"}));
}

TEST_F(EventsTest, CheckBoxClickHandlerMaySwitchItselfOffAgain) {
  auto* check = Add<TCheckBox>(u"Chk");
  int clicks = 0;
  check->OnClick = [&](rtl::TObject*) {
    ++clicks;
    if (check->Checked()) check->SetChecked(false);  // a refused option, as the module does
  };
  check->UserClick();
  EXPECT_FALSE(check->Checked());
  EXPECT_EQ(clicks, 2);
}

// Without AllowGrayed a click takes unchecked to checked. With it the way is unchecked, grayed,
// checked.
TEST_F(EventsTest, CheckBoxCyclesThroughGrayedOnlyWhenAllowed) {
  auto* check = Add<TCheckBox>(u"Chk");
  check->UserClick();
  EXPECT_EQ(check->State(), cbChecked);
  check->SetChecked(false);
  check->SetAllowGrayed(true);
  check->UserClick();
  EXPECT_EQ(check->State(), cbGrayed);
  check->UserClick();
  EXPECT_EQ(check->State(), cbChecked);
}

// Changes made by the program stay silent, and index -1 clears the text as well. A user's choice
// fires OnClick first and then OnChange.
TEST_F(EventsTest, ComboChangesOnlyOnTheUsersChoice) {
  auto* combo = Add<TComboBox>(u"CmbSemestre");
  for (const char16_t* item : {u"1 Periodo", u"2 Periodo"}) combo->Items().Add(item);
  combo->OnChange = Log("change");
  combo->OnClick = Log("click");
  combo->SetItemIndex(1);
  combo->SetText(u"Seleccione Periodo");
  combo->SetItemIndex(-1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(combo->Text(), u"");

  combo->UserSelect(1);
  EXPECT_EQ(log, (std::vector<std::string>{"CmbSemestre.click", "CmbSemestre.change"}));
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), u"2 Periodo");
  // Two items have the indexes 0 and 1, so 2 is refused.
  EXPECT_FALSE(combo->UserSelect(2));
}

// With both handlers assigned only OnSelect fires; OnChange is left out altogether.
TEST_F(EventsTest, ComboSelectTakesThePlaceOfChangeWhenAssigned) {
  auto* combo = Add<TComboBox>(u"Cmb");
  combo->Items().Add(u"a");
  combo->OnChange = Log("change");
  combo->OnSelect = Log("select");
  combo->UserSelect(0);
  EXPECT_EQ(log, (std::vector<std::string>{"Cmb.select"}));
}

// The box starts out editable, so a typed key lands in its text. As a drop-down list it holds only
// texts of its items.
TEST_F(EventsTest, ComboTypingChangesAnEditableBoxButNotAList) {
  auto* combo = Add<TComboBox>(u"Cmb");
  combo->Items().Add(u"Uno");
  combo->Items().Add(u"Dos");
  combo->OnChange = Log("change");
  combo->SetFocus();
  combo->PressKey(u'x');
  EXPECT_EQ(combo->Text(), u"x");
  EXPECT_EQ(log.size(), 1u);

  combo->SetStyle(csDropDownList);
  combo->SetText(u"dos");  // the list keeps its own item text
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), u"Dos");
  combo->PressKey(u'y');
  EXPECT_EQ(combo->Text(), u"Dos");
  EXPECT_FALSE(combo->UserSetText(u"Tres"));
  EXPECT_TRUE(combo->UserSetText(u"Uno"));
  EXPECT_EQ(combo->ItemIndex(), 0);
  // One entry from the typed x and one from the user's choice of "Uno". The program's SetText and
  // the refused inputs add none.
  EXPECT_EQ(log.size(), 2u);
}

// The stored index 0 no longer points to an item, so it has to read as -1.
TEST_F(EventsTest, ComboForgetsASelectionWhoseItemsAreGone) {
  auto* combo = Add<TComboBox>(u"Cmb");
  combo->Items().Add(u"a");
  combo->SetItemIndex(0);
  combo->Items().Clear();
  EXPECT_EQ(combo->ItemIndex(), -1);
}

// Five changes: the date, its clearing, and three keys including the backspace. Unlike the combo
// box, an edit reports the program's changes too.
TEST_F(EventsTest, EditChangesOnEveryChangeOfItsText) {
  auto* edit = Add<TEdit>(u"edtFecInic");
  edit->OnChange = Log("change");
  edit->SetText(u"01/03/2024");
  edit->SetText(u"01/03/2024");  // the same text is no change
  edit->SetText(u"");
  edit->SetFocus();
  edit->PressKey(u'1');
  edit->PressKey(u'5');
  edit->PressKey(u'\b');
  EXPECT_EQ(edit->Text(), u"1");
  EXPECT_EQ(log.size(), 5u);
}

TEST_F(EventsTest, KeyPressHandlerSwallowsOrChangesKeys) {
  auto* edit = Add<TEdit>(u"edt");
  // Digits, '/' and backspace pass; everything else is swallowed.
  edit->OnKeyPress = [](rtl::TObject*, rtl::Char& key) {
    const bool allowed = (key >= u'0' && key <= u'9') || key == u'/' || key == u'\b';
    if (!allowed) key = 0;
  };
  edit->SetFocus();
  for (rtl::Char key : std::u16string(u"1a5 /x2ñ")) edit->PressKey(key);
  EXPECT_EQ(edit->Text(), u"15/2");
  edit->PressKey(u'\b');
  EXPECT_EQ(edit->Text(), u"15/");

  edit->OnKeyPress = [](rtl::TObject*, rtl::Char& key) {
    key = static_cast<rtl::Char>(key - 32);
  };  // upper case
  edit->PressKey(u'a');
  EXPECT_EQ(edit->Text(), u"15/A");
}

// MaxLength and ReadOnly bind the user, not the program. Text that is too long is cut and still
// accepted, 12345 becoming 123, whereas a read-only edit refuses it outright.
TEST_F(EventsTest, EditKeepsTheUsersTextWithinMaxLengthAndRefusesWhenReadOnly) {
  auto* edit = Add<TEdit>(u"edt");
  edit->SetMaxLength(3);
  EXPECT_TRUE(edit->UserSetText(u"12345"));
  EXPECT_EQ(edit->Text(), u"123");
  edit->SetFocus();
  edit->PressKey(u'4');
  EXPECT_EQ(edit->Text(), u"123");
  edit->SetText(u"program text is not cut");
  EXPECT_EQ(edit->Text(), u"program text is not cut");
  edit->SetReadOnly(true);
  EXPECT_FALSE(edit->UserSetText(u"x"));
  edit->PressKey(u'x');
  EXPECT_EQ(edit->Text(), u"program text is not cut");
}

TEST_F(EventsTest, FocusMovesWithExitBeforeEnter) {
  auto* first = Add<TEdit>(u"First");
  auto* second = Add<TEdit>(u"Second");
  for (TEdit* edit : {first, second}) {
    edit->OnEnter = Log("enter");
    edit->OnExit = Log("exit");
  }
  first->SetFocus();
  second->SetFocus();
  // Focusing the control that already has the focus fires neither event.
  second->SetFocus();
  EXPECT_TRUE(second->Focused());
  EXPECT_FALSE(first->Focused());
  EXPECT_EQ(form->ActiveControl(), second);
  EXPECT_EQ(log, (std::vector<std::string>{"First.enter", "First.exit", "Second.enter"}));
}

TEST_F(EventsTest, ExitHandlerThatTakesTheFocusBackKeepsIt) {
  auto* date = Add<TEdit>(u"edtFecInic");
  auto* other = Add<TEdit>(u"Other");
  date->OnExit = [date](rtl::TObject*) { date->SetFocus(); };  // "Formato de Fecha Invalido!!!"
  date->SetFocus();
  other->SetFocus();
  EXPECT_TRUE(date->Focused());
  date->Leave();
  EXPECT_TRUE(date->Focused());
}

// A panel takes no focus itself, but its children are visited at the panel's place in the order.
// Hidden controls are skipped, and after the last one the search starts again at the first.
TEST_F(EventsTest, LeaveGoesToTheNextTabStopInTabOrder) {
  auto* panel = Add<TPanel>(u"Pnl");
  auto* a = Add<TEdit>(u"A");
  auto* inner = Add<TEdit>(u"Inner", panel);
  auto* b = Add<TButton>(u"B");
  auto* hidden = Add<TEdit>(u"Hidden");
  hidden->Hide();
  b->SetTabOrder(0);  // B, Pnl (with Inner), A, Hidden
  a->OnExit = Log("exit");
  inner->OnEnter = Log("enter");
  a->SetFocus();
  // After A comes only Hidden, so the search wraps round to B.
  a->Leave();
  EXPECT_TRUE(b->Focused());
  b->Leave();
  EXPECT_TRUE(inner->Focused());
  // The Tab key moves the focus the way Leave does.
  inner->PressKey(u'\t');
  EXPECT_TRUE(a->Focused());
  EXPECT_EQ(log, (std::vector<std::string>{"A.exit", "Inner.enter"}));
}

// A control can take the focus only if it and everything it sits in are visible and enabled.
// Hiding the panel therefore takes the focus from the edit inside it.
TEST_F(EventsTest, HiddenOrDisabledControlsCannotTakeTheFocusAndLoseIt) {
  auto* panel = Add<TPanel>(u"Pnl");
  auto* edit = Add<TEdit>(u"edt", panel);
  edit->SetFocus();
  panel->Hide();
  EXPECT_FALSE(edit->Focused());
  EXPECT_FALSE(edit->CanFocus());
  try {
    edit->SetFocus();
    FAIL() << "a hidden control took the focus";
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), u"Cannot focus a disabled or invisible window");
  }
  panel->Show();
  // The edit is visible again, so only the disabled form keeps it from the focus.
  form->SetEnabled(false);
  EXPECT_FALSE(edit->CanFocus());
}

TEST_F(EventsTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  auto* edit = Add<TEdit>(u"edt");
  auto* ok = Add<TButton>(u"Ok");
  auto* cancel = Add<TButton>(u"Cancel");
  ok->SetDefault(true);
  cancel->SetCancel(true);
  ok->OnClick = Log("click");
  cancel->OnClick = Log("click");
  edit->OnKeyPress = [this](rtl::TObject*, rtl::Char& key) { log.push_back("key " + std::to_string(key)); };
  edit->SetFocus();
  edit->PressKey(u'\r');
  edit->PressKey(u'\x1B');
  cancel->SetFocus();
  cancel->PressKey(u'\r');  // a focused button takes Enter itself
  ok->SetEnabled(false);
  edit->SetFocus();
  edit->PressKey(u'\r');  // no usable default button: the key reaches the edit
  EXPECT_EQ(log, (std::vector<std::string>{"Ok.click", "Cancel.click", "Cancel.click", "key 13"}));
}

TEST_F(EventsTest, HandlerMayReplaceItsOwnEventWhileItRuns) {
  auto* button = Add<TButton>(u"Btn");
  int calls = 0;
  button->OnClick = [&](rtl::TObject*) {
    std::string keepAlive(100, 'x');  // state of the running handler
    button->OnClick = nullptr;
    calls += static_cast<int>(keepAlive.size());
  };
  button->Click();
  button->Click();
  EXPECT_EQ(calls, 100);
}

// Text ends each line with a carriage return and line feed, the last one included. The first
// backspace removes the c and the second the line break, which makes six changes with the four
// typed keys.
TEST_F(EventsTest, MemoTextIsItsLines) {
  auto* memo = Add<TMemo>(u"Mmo");
  memo->OnChange = Log("change");
  memo->SetFocus();
  for (rtl::Char key : std::u16string(u"ab\rc")) memo->PressKey(key);
  ASSERT_EQ(memo->Lines().Count(), 2);
  EXPECT_EQ(memo->Lines()[0], u"ab");
  EXPECT_EQ(memo->Lines()[1], u"c");
  EXPECT_EQ(memo->Text(), u"ab\r\nc\r\n");
  memo->PressKey(u'\b');
  memo->PressKey(u'\b');
  EXPECT_EQ(memo->Text(), u"ab\r\n");
  EXPECT_EQ(log.size(), 6u);
}

// Changing a child's own font cuts it off from its parent's. The later change on the form passes
// through the panel to Plain, while Bold keeps the font name it had.
TEST_F(EventsTest, ChildrenUseTheParentsFontUntilTheyGetTheirOwn) {
  auto* panel = Add<TPanel>(u"Pnl");
  auto* plain = Add<TEdit>(u"Plain", panel);
  auto* bold = Add<TEdit>(u"Bold", panel);
  bold->Font().SetStyle({fsBold});
  EXPECT_FALSE(bold->ParentFont());
  form->Font().SetName(u"Liberation Sans");
  EXPECT_EQ(plain->Font().Name(), u"Liberation Sans");
  EXPECT_TRUE(plain->ParentFont());
  EXPECT_EQ(bold->Font().Name(), u"MS Sans Serif");
  EXPECT_TRUE(bold->Font().Style().Contains(fsBold));
}

// With two items, index 9 becomes 1, which is already chosen. Clicks come from the first choice of
// 1 and from the user's 0; the refused index 2 and the clearing with -1 add none.
TEST_F(EventsTest, RadioGroupClickFiresOnEveryChangeOfTheChoice) {
  auto* group = Add<TRadioGroup>(u"RgpTipo");
  for (const char16_t* item : {u"Todos", u"Activos"}) group->Items().Add(item);
  group->OnClick = Log("click");
  group->SetItemIndex(1);
  group->SetItemIndex(1);
  group->SetItemIndex(9);  // clamped to the last item: no change
  group->UserSelect(0);
  EXPECT_FALSE(group->UserSelect(2));
  group->SetItemIndex(-1);
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"RgpTipo.click", "RgpTipo.click"}));
}

TEST_F(EventsTest, EmbeddedWindowTakesTheFocusOfItsNewTopLevel) {
  auto inner = rtl::CreateUnowned<TForm>();
  auto* edit = rtl::Create<TEdit>(inner.get());
  edit->SetParent(inner.get());
  edit->SetFocus();
  auto* slot = Add<TPanel>(u"Slot");
  inner->SetParent(slot);
  EXPECT_FALSE(edit->Focused());
  EXPECT_FALSE(edit->CanFocus());  // an embedded form shows only once it is shown
  inner->Show();
  edit->SetFocus();
  EXPECT_EQ(form->FocusedControl(), edit);
  edit->Free();  // the host's window forgets it
  EXPECT_EQ(form->FocusedControl(), nullptr);
  inner->SetParent(nullptr);
  EXPECT_EQ(inner->FocusedControl(), nullptr);
}
