// The hosts' C window API, end to end on a small form.
#include "platform/vcl/window_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/bit_btn.h"
#include "platform/vcl/check_box.h"
#include "platform/vcl/combo_box.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/form.h"
#include "platform/vcl/gauge.h"
#include "platform/vcl/label.h"
#include "platform/vcl/message_box_flags.h"
#include "platform/vcl/page_control.h"
#include "platform/vcl/panel.h"

// Builds a small form of nested controls and drives it through the C functions by handle, then
// compares the status codes and returned values with the form's own objects. The fixture installs
// a presenter whose callbacks write into a host log, creates the form and keeps its handle, so a
// test can check both what the form did and what the host was told. The form's handlers record
// text changes and exits for the same purpose. Repaint notices, released forms and posted
// callbacks take effect when the message loop runs, so those tests pump it before they look. The
// function declared here has C linkage and plays the part of a host written in C.
extern "C" int32_t zw_c_drive_form(ZwHwnd form, ZwGaugeState* gauge_state);

using namespace vcl;
using namespace std::chrono_literals;

namespace {

// A class of a higher layer that keeps its platform kind.
class TZsFecha : public TBitBtn {
 public:
  using TBitBtn::TBitBtn;
  // Only the class name changes: enumeration reports this control with class_name "TZsFecha" and
  // kind "TBitBtn", so a host that knows just the platform kinds can still handle it.
  const char* ClassName() const noexcept override { return "TZsFecha"; }
};

// A process form in small: a date field, an option, a period combo, a progress tab with a
// gauge and a refresh button.
class TFrmSmall : public TForm {
 public:
  explicit TFrmSmall(rtl::TComponent* AOwner) : TForm(AOwner) {
    SetName(u"FrmSmall");
    SetClientWidth(648);
    SetClientHeight(517);
    edtFecInic = Add<TEdit>(u"edtFecInic", this, 20, 32, 80, 21);
    ChkEvalDes = Add<TCheckBox>(u"ChkEvalDes", this, 20, 69, 209, 17);
    ChkEvalDes->SetCaption(u"Evaluacion de Desempeño");
    CmbSemestre = Add<TComboBox>(u"CmbSemestre", this, 152, 32, 145, 21);
    PgeProceso = Add<TPageControl>(u"PgeProceso", this, 16, 92, 609, 245);
    TbsProgreso = rtl::Create<TTabSheet>(this);
    TbsProgreso->SetName(u"TbsProgreso");
    TbsProgreso->SetPageControl(PgeProceso);
    Panel = Add<TPanel>(u"GroupBox1", TbsProgreso, 16, 40, 569, 105);
    GgePorProc = Add<TGauge>(u"GgePorProc", Panel, 16, 72, 537, 14);
    LblItemActual = Add<TLabel>(u"LblItemActual", Panel, 486, 24, 40, 13);
    LblItemActual->SetCaption(u"0 de 0");
    BitBtnActualizar = Add<TBitBtn>(u"BitBtnActualizar", TbsProgreso, 246, 147, 94, 29);
    BitBtnActualizar->SetCaption(u"Actualizar");
    ZsFecInic = Add<TZsFecha>(u"ZsFecInic", this, 106, 29, 28, 28);

    GgePorProc->SetMaxValue(250);
    BitBtnActualizar->OnClick = [this](rtl::TObject*) {
      GgePorProc->SetProgress(GgePorProc->Progress() + 125);
      GgePorProc->SetForeColor(RGB(255, 255, 0));
      LblItemActual->SetCaption(u"125 de 250");
    };
    edtFecInic->OnChange = [this](rtl::TObject*) { changes.push_back(edtFecInic->Text()); };
    edtFecInic->OnKeyPress = [](rtl::TObject*, rtl::Char& key) {
      if (!((key >= u'0' && key <= u'9') || key == u'/' || key == u'\b')) key = 0;
    };
    edtFecInic->OnExit = [this](rtl::TObject*) { ++exits; };
  }

  template <class T>
  T* Add(const char16_t* name, TWinControl* parent, int left, int top, int width, int height) {
    T* control = rtl::Create<T>(this);
    control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
  }

  // Plain pointers to controls the form owns, so they must not be used once the form has been
  // freed.
  TEdit* edtFecInic;
  TCheckBox* ChkEvalDes;
  TComboBox* CmbSemestre;
  TPageControl* PgeProceso;
  TTabSheet* TbsProgreso;
  TPanel* Panel;
  TGauge* GgePorProc;
  TLabel* LblItemActual;
  TBitBtn* BitBtnActualizar;
  TZsFecha* ZsFecInic;
  // Holds the edit's full text after each change, oldest first, so its size also tells how often
  // OnChange fired.
  std::vector<rtl::String> changes;
  int exits = 0;
};

// What the C presenter saw.
struct HostLog {
  std::vector<std::u16string> boxes;
  std::vector<std::u16string> errors;
  // Filled in the same callback as errors, so equal indexes in the two lists describe the same
  // error.
  std::vector<std::string> errorClasses;
  std::vector<ZwHwnd> repaints;
  // Returned by the message box callback as the user's choice; a test sets it before the box is
  // raised.
  int32_t answer = 1;
};

// The presenter keeps a pointer to the log, so the log must outlive its use. Callbacks not
// assigned here stay null from the value initialisation, modal_shown among them, and one test
// relies on that.
ZwPresenter MakePresenter(HostLog& log) {
  ZwPresenter presenter{};
  // Has to be set, because a presenter that states too small a size is refused.
  presenter.size = sizeof(ZwPresenter);
  presenter.user = &log;
  // The lambdas capture nothing, which lets them convert to C function pointers; the log reaches
  // them through the user argument instead.
  presenter.message_box = [](void* user, const char16_t* text, const char16_t*, int32_t) {
    auto& host = *static_cast<HostLog*>(user);
    host.boxes.emplace_back(text);
    return host.answer;
  };
  presenter.show_error = [](void* user, const char16_t* message, const char* className) {
    static_cast<HostLog*>(user)->errors.emplace_back(message);
    static_cast<HostLog*>(user)->errorClasses.emplace_back(className);
  };
  presenter.repaint = [](void* user, ZwHwnd control) {
    static_cast<HostLog*>(user)->repaints.push_back(control);
  };
  return presenter;
}

class WindowApiTest : public ::testing::Test {
 protected:
  WindowApiTest() {
    // Delivers whatever is still queued before the presenter goes in, so leftovers from earlier
    // work are not written to this test's log.
    ZwProcessMessages();
    presenter = MakePresenter(host);
    EXPECT_EQ(ZwSetPresenter(&presenter), ZW_OK);
    Application()->CreateForm(form);
    // Kept apart from the form pointer because a handle can still be checked after the form is
    // gone.
    formHandle = form->Handle();
  }
  ~WindowApiTest() override {
    // Removed first, since the presenter points at the log in this fixture, which is about to be
    // destroyed.
    ZwSetPresenter(nullptr);
    // A test may already have released the form. Looking up the handle shows whether it still
    // exists and avoids freeing it twice.
    if (FindControl(formHandle) != nullptr) form->Free();
  }

  // Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result; after a
  // failed lookup the test carries on with whatever handle was written, 0 if none was.
  ZwHwnd Find(const char16_t* name) {
    ZwHwnd found = 0;
    EXPECT_EQ(ZwFindControl(formHandle, name, &found), ZW_OK) << rtl::ToUtf8(name);
    return found;
  }
  // Asks twice: a null buffer with capacity 0 yields the length, then a buffer of that size is
  // filled. The length leaves out the terminating NUL, so "125 de 250" reports 10 and needs 11
  // units; the final resize drops the NUL again.
  std::u16string Text(ZwHwnd control) {
    int32_t needed = 0;
    EXPECT_EQ(ZwGetText(control, nullptr, 0, &needed), ZW_OK);
    std::u16string text(static_cast<std::size_t>(needed) + 1, u'?');
    EXPECT_EQ(ZwGetText(control, text.data(), needed + 1, &needed), ZW_OK);
    text.resize(static_cast<std::size_t>(needed));
    return text;
  }

  HostLog host;
  ZwPresenter presenter{};
  TFrmSmall* form = nullptr;
  ZwHwnd formHandle = 0;
};

}  // namespace

TEST_F(WindowApiTest, HostWrittenInCDrivesTheForm) {
  ZwGaugeState gauge{};
  ASSERT_EQ(zw_c_drive_form(formHandle, &gauge), ZW_OK);
  EXPECT_EQ(form->edtFecInic->Text(), u"01/03/2024");
  // A single entry shows that the date arrived as one change and not character by character.
  EXPECT_EQ(form->changes, (std::vector<rtl::String>{u"01/03/2024"}));
  EXPECT_EQ(gauge.min_value, 0);
  EXPECT_EQ(gauge.max_value, 250);
  EXPECT_EQ(gauge.progress, 125);
  EXPECT_EQ(gauge.percent_done, 50);
  // RGB puts red in the lowest byte, so RGB(255, 255, 0) is 255 + 255 * 256, or 0x00FFFF.
  EXPECT_EQ(gauge.fore_color, 0x00FFFF);
  EXPECT_EQ(Text(Find(u"LblItemActual")), u"125 de 250");
}

TEST_F(WindowApiTest, FindLooksAtAnyDepthIgnoringLetterCase) {
  // The gauge lies four levels down, under the page control, the tab sheet and the panel.
  EXPECT_EQ(Find(u"ggeporproc"), form->GgePorProc->Handle());
  ZwHwnd found = 0;
  EXPECT_EQ(ZwFindControl(formHandle, u"Nothing", &found), ZW_E_NOT_FOUND);
  EXPECT_EQ(ZwFindControl(form->Panel->Handle(), u"edtFecInic", &found), ZW_E_NOT_FOUND);  // not under it
  EXPECT_EQ(ZwFindControl(0xDEAD, u"edtFecInic", &found), ZW_E_INVALID_HANDLE);
  // A label cannot hold children, so the search is refused as unsupported and not reported as a
  // name that was not found.
  EXPECT_EQ(ZwFindControl(Find(u"LblItemActual"), u"x", &found), ZW_E_NOT_SUPPORTED);
  EXPECT_EQ(ZwFindControl(formHandle, nullptr, &found), ZW_E_BAD_ARGUMENT);
  EXPECT_EQ(ZwFindControl(formHandle, u"x", nullptr), ZW_E_BAD_ARGUMENT);
}

TEST_F(WindowApiTest, TextBuffersReportTheLengthAndRefuseToOverflow) {
  const ZwHwnd check = Find(u"ChkEvalDes");
  int32_t needed = -1;
  EXPECT_EQ(ZwGetText(check, nullptr, 0, &needed), ZW_OK);
  // The length counts UTF-16 units without the NUL: 10 + 1 + 2 + 1 + 9, with the ñ as one unit.
  EXPECT_EQ(needed, 23);
  char16_t small[5] = {u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(ZwGetText(check, small, 5, &needed), ZW_E_BUFFER_TOO_SMALL);
  // A refused call leaves the buffer as it was, so a host does not receive cut-off text.
  EXPECT_EQ(small[0], u'x');
  EXPECT_EQ(ZwGetText(check, small, 23, &needed), ZW_E_BUFFER_TOO_SMALL);  // no room for the NUL
  // A null buffer is accepted only together with capacity 0, the form that asks for the length.
  EXPECT_EQ(ZwGetText(check, nullptr, 5, &needed), ZW_E_BAD_ARGUMENT);
  EXPECT_EQ(ZwGetText(check, small, -1, &needed), ZW_E_BAD_ARGUMENT);
  EXPECT_EQ(Text(check), u"Evaluacion de Desempeño");
  EXPECT_EQ(ZwSetText(check, u"Option", 3), ZW_OK);  // a caption, with an explicit length
  EXPECT_EQ(form->ChkEvalDes->Caption(), u"Opt");
  EXPECT_EQ(ZwSetText(check, nullptr, 2), ZW_E_BAD_ARGUMENT);
}

TEST_F(WindowApiTest, UserInputRespectsReadOnlyAndAccessibility) {
  const ZwHwnd edit = Find(u"edtFecInic");
  form->edtFecInic->SetReadOnly(true);
  EXPECT_EQ(ZwSetText(edit, u"x", -1), ZW_E_READ_ONLY);
  // Each obstacle is lifted before the next is set, so every status has one possible cause.
  form->edtFecInic->SetReadOnly(false);
  form->edtFecInic->SetEnabled(false);
  EXPECT_EQ(ZwSetText(edit, u"x", -1), ZW_E_NOT_ACCESSIBLE);
  EXPECT_EQ(ZwSetFocus(edit), ZW_E_NOT_ACCESSIBLE);
  form->edtFecInic->SetEnabled(true);
  // Hiding the page control, not the button, tests that an ancestor's state counts. The button's
  // own flag stays 1 while showing turns 0; disabling the form below does the same to enabled and
  // usable.
  form->PgeProceso->Hide();
  EXPECT_EQ(ZwClick(Find(u"BitBtnActualizar")), ZW_E_NOT_ACCESSIBLE);
  int32_t visible = -1, showing = -1;
  EXPECT_EQ(ZwGetVisible(Find(u"BitBtnActualizar"), &visible, &showing), ZW_OK);
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(showing, 0);
  form->SetEnabled(false);
  int32_t enabled = -1, usable = -1;
  EXPECT_EQ(ZwGetEnabled(edit, &enabled, &usable), ZW_OK);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(usable, 0);
  // None of the refused calls reached the edit's change handler.
  EXPECT_TRUE(form->changes.empty());
}

TEST_F(WindowApiTest, KeysGoThroughTheKeyFilterAndLeaveFiresExit) {
  const ZwHwnd edit = Find(u"edtFecInic");
  // The filter drops a, the space and b. The text grows from "1" to "15" to "15/", the backspace
  // removes the slash, and the 2 makes it "152".
  for (char16_t key : std::u16string(u"1a5/ b\b2")) EXPECT_EQ(ZwKeyPress(edit, key), ZW_OK);
  EXPECT_EQ(form->edtFecInic->Text(), u"152");
  int32_t focused = 0;
  EXPECT_EQ(ZwGetFocused(edit, &focused), ZW_OK);
  EXPECT_EQ(focused, 1);
  EXPECT_EQ(ZwLeave(edit), ZW_OK);
  EXPECT_EQ(form->exits, 1);
  // The edit has already lost the focus, so a second leave is refused and does not fire OnExit
  // again.
  EXPECT_EQ(ZwLeave(edit), ZW_E_NOT_FOCUSED);
  EXPECT_EQ(ZwSetFocus(edit), ZW_OK);
  EXPECT_EQ(ZwSetFocus(Find(u"CmbSemestre")), ZW_OK);
  // Moving the focus to another control fires OnExit just as an explicit leave does.
  EXPECT_EQ(form->exits, 2);
  EXPECT_EQ(ZwKeyPress(Find(u"LblItemActual"), u'x'), ZW_E_NOT_SUPPORTED);
}

TEST_F(WindowApiTest, CheckBoxAndComboAnswerAsTheUserActs) {
  const ZwHwnd check = Find(u"ChkEvalDes");
  int clicks = 0;
  form->ChkEvalDes->OnClick = [&](rtl::TObject*) { ++clicks; };
  int32_t checked = -1;
  EXPECT_EQ(ZwClick(check), ZW_OK);
  EXPECT_EQ(ZwGetChecked(check, &checked), ZW_OK);
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ZwGetChecked(Find(u"edtFecInic"), &checked), ZW_E_NOT_SUPPORTED);

  const ZwHwnd combo = Find(u"CmbSemestre");
  for (const char16_t* item : {u"1 Periodo", u"2 Periodo", u"3 Periodo"})
    form->CmbSemestre->Items().Add(item);
  int choices = 0;
  form->CmbSemestre->OnChange = [&](rtl::TObject*) { ++choices; };
  int32_t count = 0, index = 7;
  EXPECT_EQ(ZwGetItemCount(combo, &count), ZW_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ZwGetItemIndex(combo, &index), ZW_OK);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(ZwSetItemIndex(combo, 1), ZW_OK);
  EXPECT_EQ(ZwSetItemIndex(combo, 3), ZW_E_BAD_ARGUMENT);
  EXPECT_EQ(ZwGetItemIndex(combo, &index), ZW_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(choices, 1);
  char16_t item[16];
  int32_t needed = 0;
  EXPECT_EQ(ZwGetItemText(combo, 2, item, 16, &needed), ZW_OK);
  EXPECT_EQ(std::u16string(item), u"3 Periodo");
  EXPECT_EQ(ZwGetItemText(combo, 3, item, 16, &needed), ZW_E_BAD_ARGUMENT);
  EXPECT_EQ(Text(combo), u"2 Periodo");

  form->CmbSemestre->SetStyle(csDropDownList);
  EXPECT_EQ(ZwSetText(combo, u"3 Periodo", -1), ZW_OK);
  EXPECT_EQ(form->CmbSemestre->ItemIndex(), 2);
  EXPECT_EQ(ZwSetText(combo, u"9 Periodo", -1), ZW_E_NOT_FOUND);
  EXPECT_EQ(choices, 2);
}

TEST_F(WindowApiTest, EnumerationGivesKindNameAndBounds) {
  // Copies the strings out of the callback's info, so the collected results do not depend on how
  // long that info stays valid.
  struct Seen {
    std::string kind;
    std::string className;
    std::u16string name;
    int32_t left, top, width, height, visible;
  };
  std::vector<Seen> seen;
  // A nonzero result asks for the next control; stopAtFirst below returns 0 and ends the walk
  // after one call.
  auto collect = [](const ZwControlInfo* info, void* user) -> int32_t {
    static_cast<std::vector<Seen>*>(user)->push_back({info->kind, info->class_name, info->name, info->left,
                                                      info->top, info->width, info->height, info->visible});
    return 1;
  };
  ASSERT_EQ(ZwEnumChildren(formHandle, collect, &seen), ZW_OK);
  // Only direct children are listed; the tab sheet and what lies on it are left out.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].kind, "TEdit");
  EXPECT_EQ(seen[0].name, u"edtFecInic");
  EXPECT_EQ(seen[0].left, 20);
  EXPECT_EQ(seen[0].width, 80);
  EXPECT_EQ(seen[3].kind, "TPageControl");
  EXPECT_EQ(seen[4].kind, "TBitBtn");
  EXPECT_EQ(seen[4].className, "TZsFecha");

  seen.clear();
  ASSERT_EQ(ZwEnumChildren(form->TbsProgreso->Handle(), collect, &seen), ZW_OK);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, "TPanel");

  int calls = 0;
  auto stopAtFirst = [](const ZwControlInfo*, void* user) -> int32_t {
    ++*static_cast<int*>(user);
    return 0;
  };
  ASSERT_EQ(ZwEnumChildren(formHandle, stopAtFirst, &calls), ZW_OK);
  EXPECT_EQ(calls, 1);

  std::vector<Seen> windows;
  // Handle 0 lists the top-level windows. Others may exist besides this form, so the test searches
  // by name and does not rely on a count or position.
  ASSERT_EQ(ZwEnumChildren(0, collect, &windows), ZW_OK);
  bool formListed = false;
  for (const Seen& w : windows) formListed |= w.name == u"FrmSmall";
  EXPECT_TRUE(formListed);
  EXPECT_EQ(ZwEnumChildren(formHandle, nullptr, nullptr), ZW_E_BAD_ARGUMENT);
}

TEST_F(WindowApiTest, NoExceptionCrossesTheBoundary) {
  form->BitBtnActualizar->OnClick = [](rtl::TObject*) {
    throw rtl::EOleException(u"El servidor no responde");
  };
  EXPECT_EQ(ZwClick(Find(u"BitBtnActualizar")), ZW_E_HANDLER);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0], u"El servidor no responde");
  EXPECT_EQ(host.errorClasses[0], "EOleException");

  // A validation that shows its message and aborts silently.
  form->BitBtnActualizar->OnClick = [](rtl::TObject*) {
    Application()->MessageBox(u"Debe seleccionar la fecha de proceso.", u"Insignias", MB_OK | MB_ICONERROR);
    rtl::Abort();
  };
  EXPECT_EQ(ZwClick(Find(u"BitBtnActualizar")), ZW_ABORTED);
  EXPECT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.boxes, (std::vector<std::u16string>{u"Debe seleccionar la fecha de proceso."}));

  form->BitBtnActualizar->OnClick = [](rtl::TObject*) { throw 42; };
  EXPECT_EQ(ZwClick(Find(u"BitBtnActualizar")), ZW_E_HANDLER);
  EXPECT_EQ(host.errors.size(), 2u);
}

TEST_F(WindowApiTest, CommandsReachOnlyControlsThatHaveThem) {
  EXPECT_EQ(ZwCommand(Find(u"BitBtnActualizar"), u"AddCriterion", u"COD_EMPL=1"), ZW_E_NOT_SUPPORTED);
  EXPECT_EQ(ZwCommand(Find(u"BitBtnActualizar"), nullptr, u""), ZW_E_BAD_ARGUMENT);
  EXPECT_EQ(ZwCommand(0, u"AddCriterion", nullptr), ZW_E_INVALID_HANDLE);
  // Refusals travel in the status alone; the presenter is told of errors raised by handlers, not
  // of wrong calls.
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(WindowApiTest, HandlerThatFreesItsFormLeavesAStaleHandle) {
  form->BitBtnActualizar->OnClick = [this](rtl::TObject*) { form->Release(); };
  const ZwHwnd button = Find(u"BitBtnActualizar");
  EXPECT_EQ(ZwClick(button), ZW_OK);
  EXPECT_EQ(ZwProcessMessages(), ZW_OK);
  EXPECT_EQ(ZwClick(button), ZW_E_INVALID_HANDLE);
  int32_t needed = 0;
  EXPECT_EQ(ZwGetText(formHandle, nullptr, 0, &needed), ZW_E_INVALID_HANDLE);
}

TEST_F(WindowApiTest, OnlyPostAndWakeWorkOffTheUiThread) {
  std::atomic<int32_t> findStatus{0}, postStatus{1}, wakeStatus{1}, waitStatus{0};
  std::thread other([&] {
    ZwHwnd found = 0;
    findStatus = ZwFindControl(formHandle, u"edtFecInic", &found);
    // Waiting would run the loop on the wrong thread, so it is refused like the lookup.
    waitStatus = ZwWaitForWork(0, nullptr);
    postStatus =
        ZwPost([](void* user) { static_cast<TFrmSmall*>(user)->edtFecInic->SetText(u"posted"); }, form);
    wakeStatus = ZwWake();
  });
  // Joining first makes sure the four statuses are written before they are compared.
  other.join();
  EXPECT_EQ(findStatus, ZW_E_WRONG_THREAD);
  EXPECT_EQ(waitStatus, ZW_E_WRONG_THREAD);
  EXPECT_EQ(postStatus, ZW_OK);
  EXPECT_EQ(wakeStatus, ZW_OK);
  int32_t woke = 0;
  // The posted callback runs here, on the thread that owns the form, and this is what lets it
  // touch the edit.
  EXPECT_EQ(ZwWaitForWork(1000, &woke), ZW_OK);
  EXPECT_EQ(woke, 1);
  EXPECT_EQ(form->edtFecInic->Text(), u"posted");
  EXPECT_EQ(ZwPost(nullptr, nullptr), ZW_E_BAD_ARGUMENT);
}

TEST_F(WindowApiTest, HostTimerAndIdleRunFromTheLoop) {
  struct Counts {
    int ticks = 0;
    int idles = 0;
  } counts;
  uint64_t timer = 0;
  ASSERT_EQ(ZwAddTimer(
                10, [](void* user) { ++static_cast<Counts*>(user)->ticks; }, &counts, &timer),
            ZW_OK);
  ASSERT_EQ(ZwSetIdleCallback([](void* user) { ++static_cast<Counts*>(user)->idles; }, &counts), ZW_OK);
  int32_t woke = 0;
  // Stops at the second tick; the limit of 100 rounds makes a timer that does not fire fail the
  // test without looping forever.
  for (int i = 0; i < 100 && counts.ticks < 2; ++i) ASSERT_EQ(ZwWaitForWork(1000, &woke), ZW_OK);
  EXPECT_EQ(counts.ticks, 2);
  // Only a lower bound, since the idle callback may run more often than the timer ticks.
  EXPECT_GE(counts.idles, 2);
  EXPECT_EQ(ZwRemoveTimer(timer), ZW_OK);
  EXPECT_EQ(ZwSetIdleCallback(nullptr, nullptr), ZW_OK);
  // Waits longer than the timer's interval of 10, so a timer that was still active would show up
  // as a wake and a third tick.
  EXPECT_EQ(ZwWaitForWork(30, &woke), ZW_OK);
  EXPECT_EQ(woke, 0);
  EXPECT_EQ(counts.ticks, 2);
  EXPECT_EQ(ZwAddTimer(
                0, [](void*) {}, nullptr, &timer),
            ZW_E_BAD_ARGUMENT);
}

TEST_F(WindowApiTest, PresenterHearsRepaintsOfKnownControls) {
  const ZwHwnd label = Find(u"LblItemActual");
  // Delivers the notices left from building the form, so that clearing the list gives a clean
  // start.
  EXPECT_EQ(ZwProcessMessages(), ZW_OK);
  host.repaints.clear();
  form->LblItemActual->SetCaption(u"3 de 250");
  form->LblItemActual->SetCaption(u"4 de 250");  // one notice until it is delivered
  EXPECT_TRUE(host.repaints.empty());
  EXPECT_EQ(ZwProcessMessages(), ZW_OK);
  EXPECT_EQ(host.repaints, (std::vector<ZwHwnd>{label}));
}

TEST_F(WindowApiTest, CPresenterAnswersBoxesAndCancelsModalFormsItCannotAnswer) {
  host.answer = 7;
  EXPECT_EQ(Application()->MessageBox(u"¿Seguro?", u"Insignias", MB_YESNO), 7);
  auto dialog = rtl::CreateUnowned<TForm>();
  EXPECT_EQ(dialog->ShowModal(), mrCancel);  // no modal_shown callback

  ZwPresenter tooSmall = presenter;
  tooSmall.size = 8;
  EXPECT_EQ(ZwSetPresenter(&tooSmall), ZW_E_BAD_ARGUMENT);

  struct Modal {
    ZwHwnd shown = 0;
    int32_t closedWith = 0;
  } modal;
  ZwPresenter answering{};
  answering.size = sizeof(ZwPresenter);
  answering.user = &modal;
  answering.modal_shown = [](void* user, ZwHwnd form) {
    static_cast<Modal*>(user)->shown = form;
    ZwSetModalResult(form, 1);
  };
  answering.modal_closed = [](void* user, ZwHwnd, int32_t result) {
    static_cast<Modal*>(user)->closedWith = result;
  };
  ASSERT_EQ(ZwSetPresenter(&answering), ZW_OK);
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(modal.shown, dialog->Handle());
  EXPECT_EQ(modal.closedWith, 1);
  // Without a message_box callback the default button answers.
  EXPECT_EQ(Application()->MessageBox(u"¿Seguro?", u"Insignias", MB_YESNO | MB_DEFBUTTON2), 6 + 1);
}

TEST_F(WindowApiTest, FormCanBeEmbeddedMovedAndClosed) {
  auto host = rtl::CreateUnowned<TForm>();
  auto* slot = rtl::Create<TPanel>(host.get());
  slot->SetParent(host.get());
  EXPECT_EQ(ZwSetParentWindow(formHandle, slot->Handle()), ZW_OK);
  EXPECT_EQ(form->Parent(), slot);
  ZwHwnd found = 0;
  EXPECT_EQ(ZwFindControl(host->Handle(), u"GgePorProc", &found), ZW_OK);
  EXPECT_EQ(ZwSetParentWindow(slot->Handle(), Find(u"GroupBox1")), ZW_E_BAD_ARGUMENT);  // a cycle
  EXPECT_EQ(ZwSetParentWindow(formHandle, Find(u"LblItemActual")), ZW_E_NOT_SUPPORTED);
  int resizes = 0;
  form->OnResize = [&](rtl::TObject*) { ++resizes; };
  EXPECT_EQ(ZwSetBounds(formHandle, 0, 0, 800, 600), ZW_OK);
  EXPECT_EQ(resizes, 1);
  EXPECT_EQ(ZwSetParentWindow(formHandle, 0), ZW_OK);
  EXPECT_EQ(form->Parent(), nullptr);
  form->Show();
  EXPECT_EQ(ZwCloseForm(formHandle), ZW_OK);
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(ZwCloseForm(Find(u"PgeProceso")), ZW_E_NOT_SUPPORTED);
}

TEST_F(WindowApiTest, PageControlPagesAreChosenByIndex) {
  auto* other = rtl::Create<TTabSheet>(form);
  other->SetPageControl(form->PgeProceso);
  int changes = 0;
  form->PgeProceso->OnChange = [&](rtl::TObject*) { ++changes; };
  const ZwHwnd pages = Find(u"PgeProceso");
  EXPECT_EQ(ZwSetItemIndex(pages, 1), ZW_OK);
  int32_t index = -1;
  EXPECT_EQ(ZwGetItemIndex(pages, &index), ZW_OK);
  EXPECT_EQ(index, 1);
  // A click on the tab of a page that is not showing picks it.
  EXPECT_EQ(ZwClick(form->TbsProgreso->Handle()), ZW_OK);
  EXPECT_EQ(form->PgeProceso->ActivePage(), form->TbsProgreso);
  EXPECT_EQ(changes, 2);
  form->TbsProgreso->SetTabVisible(false);
  EXPECT_EQ(ZwClick(form->TbsProgreso->Handle()), ZW_E_NOT_ACCESSIBLE);
  EXPECT_EQ(ZwSetItemIndex(pages, 2), ZW_E_BAD_ARGUMENT);
}
