// Modal forms run a nested loop until the presenter (or a button) answers them.
#include <gtest/gtest.h>

#include <thread>

#include "platform/vcl/application.h"
#include "platform/vcl/bit_btn.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/form.h"
#include "vcl/recording_presenter.h"

using namespace vcl;
using namespace std::chrono_literals;

namespace {

class ModalTest : public ::testing::Test {
 protected:
  ModalTest() {
    Application()->CreateForm(dialog);
    dialog->SetCaption(u"Captura");
    accept = rtl::Create<TBitBtn>(dialog);
    accept->SetParent(dialog);
    accept->SetKind(bkOK);
    accept->SetCaption(u"Aceptar");
  }
  ~ModalTest() override {
    if (FindControl(handle) != nullptr) dialog->Free();
  }

  // Being a member, the presenter is registered before the constructor body creates the dialog and
  // is removed only after the destructor body has run.
  vcl_test::RecordingPresenter presenter;
  TForm* dialog = nullptr;
  TBitBtn* accept = nullptr;
  HWND handle = 0;
};

}  // namespace

TEST_F(ModalTest, PresenterAnswersBySettingTheModalResult) {
  handle = dialog->Handle();
  bool visibleWhileShown = false;
  // Runs inside ShowModal, when the form is already visible and modal; the result set here is what
  // ends the loop.
  presenter.onModalShown = [&](TForm& form) {
    visibleWhileShown = form.Visible() && form.Modal();
    form.SetModalResult(mrYes);
  };
  EXPECT_EQ(dialog->ShowModal(), mrYes);
  EXPECT_TRUE(visibleWhileShown);
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(dialog->Modal());
  ASSERT_EQ(presenter.modalClosed.size(), 1u);
  EXPECT_EQ(presenter.modalClosed[0], std::make_pair(dialog, mrYes));
}

TEST_F(ModalTest, ButtonClickedLaterFromTheLoopEndsIt) {
  handle = dialog->Handle();
  int clicks = 0;
  accept->OnClick = [&](rtl::TObject*) { ++clicks; };
  // The host clicks "Aceptar" from its own thread through the UI queue, a while later.
  std::thread host;
  presenter.onModalShown = [&](TForm&) {
    host = std::thread([&] {
      std::this_thread::sleep_for(30ms);
      Application()->Post([&] { accept->UserClick(); });
    });
  };
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  host.join();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(accept->Caption(), u"Aceptar");  // the kind does not replace a given caption
}

TEST_F(ModalTest, CloseEndsTheLoopWithCancel) {
  handle = dialog->Handle();
  // Closing a modal form that has no result yet answers it with mrCancel.
  presenter.onModalShown = [](TForm& form) { form.Close(); };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
}

TEST_F(ModalTest, OnCloseCanKeepTheFormOpen) {
  handle = dialog->Handle();
  int attempts = 0;
  dialog->OnClose = [&](rtl::TObject*, TCloseAction& action) {
    if (++attempts > 1) return;
    action = caNone;  // stays open; the host answers again later
    EXPECT_EQ(dialog->ModalResult(), mrOk);
    Application()->Post([&] { dialog->SetModalResult(mrCancel); });
  };
  presenter.onModalShown = [&](TForm& form) { form.SetModalResult(mrOk); };
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_EQ(attempts, 2);
}

TEST_F(ModalTest, CloseKindButtonClosesInsteadOfClicking) {
  auto form = rtl::CreateUnowned<TForm>();
  auto* close = rtl::Create<TBitBtn>(form.get());
  close->SetParent(form.get());
  close->SetKind(bkClose);
  int clicks = 0;
  close->OnClick = [&](rtl::TObject*) { ++clicks; };
  form->Show();
  close->Click();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(clicks, 0);
}

TEST_F(ModalTest, VisibleFormCannotBecomeModal) {
  handle = dialog->Handle();
  dialog->Show();
  EXPECT_THROW(dialog->ShowModal(), EInvalidOperation);
}

TEST_F(ModalTest, WithoutPresenterTheFormIsCancelled) {
  handle = dialog->Handle();
  // With nobody to answer, ShowModal must return instead of waiting for ever; it names the form by
  // its caption on stderr.
  Application()->SetPresenter(nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Captura"), std::string::npos);
}

TEST_F(ModalTest, ReleaseFreesTheFormFromTheLoop) {
  handle = dialog->Handle();
  dialog->OnClose = [](rtl::TObject*, TCloseAction& action) { action = caFree; };
  dialog->Show();
  dialog->Close();
  EXPECT_NE(FindControl(handle), nullptr);  // still there while the handler runs
  Application()->ProcessMessages();
  EXPECT_EQ(FindControl(handle), nullptr);
}

TEST_F(ModalTest, ShowAndHideFireTheirEvents) {
  handle = dialog->Handle();
  std::vector<std::string> log;
  dialog->OnShow = [&](rtl::TObject*) { log.push_back("show"); };
  dialog->OnHide = [&](rtl::TObject*) { log.push_back("hide"); };
  dialog->Show();
  dialog->Close();
  EXPECT_EQ(log, (std::vector<std::string>{"show", "hide"}));
}
