// Message boxes, dialogs and the standard error display.
#include "platform/vcl/dialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/application.h"
#include "platform/vcl/message_box_flags.h"
#include "vcl/recording_presenter.h"

using namespace vcl;

// Without anyone to ask, the box picks the button named by its MB_DEFBUTTON flag, counted from the
// left. Yes/No with the second as default gives No; a number beyond the last button falls back to
// the first.
TEST(Dialogs, WithoutPresenterAMessageBoxAnswersItsDefaultButtonAndWritesItsText) {
  // The application object is shared by the tests, so a presenter has to be ruled out explicitly.
  Application()->SetPresenter(nullptr);
  struct Case {
    int flags;
    int answer;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONERROR, IDOK},        {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},    {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON4, IDOK},  // no fourth button: the first
      {MB_RETRYCANCEL, IDRETRY},           {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Application()->MessageBox(u"No hay registros para generar el proceso.", u"Insignias", c.flags),
              c.answer)
        << "flags " << c.flags;
    // Fetching the text also ends the capture, which must happen in each round before the next one
    // starts.
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("No hay registros para generar el proceso."), std::string::npos);
  }
}

TEST(Dialogs, PresenterSeesTheBoxAndAnswersIt) {
  vcl_test::RecordingPresenter presenter;
  presenter.answers = {IDNO};
  EXPECT_EQ(Application()->MessageBox(u"¿Continuar?", u"Liquidación Insignias", MB_YESNO | MB_ICONQUESTION),
            IDNO);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].text, u"¿Continuar?");
  EXPECT_EQ(presenter.boxes[0].caption, u"Liquidación Insignias");
  // MB_YESNO is 0x04 and MB_ICONQUESTION is 0x20; the presenter gets the flags unchanged.
  EXPECT_EQ(presenter.boxes[0].flags, 0x24);
}

// The unattended answer is OK if the dialog has it, else Yes, else the first button: No for
// No/Cancel, Abort for Abort/Retry/Ignore.
TEST(Dialogs, MessageDlgCaptionFollowsItsTypeAndTheDefaultIsOkThenYes) {
  Application()->SetPresenter(nullptr);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageDlg(u"Formato de Fecha Invalido!!!", mtError, {mbOK}, 0), mrOk);
  EXPECT_EQ(MessageDlg(u"¿Borrar?", mtConfirmation, mbYesNo, 0), mrYes);
  EXPECT_EQ(MessageDlg(u"?", mtWarning, {mbNo, mbCancel}, 0), mrNo);
  EXPECT_EQ(MessageDlg(u"?", mtWarning, mbAbortRetryIgnore, 0), mrAbort);
  const std::string written = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(written.find("[Error] Formato de Fecha Invalido!!!"), std::string::npos);
  EXPECT_NE(written.find("[Confirm]"), std::string::npos);

  vcl_test::RecordingPresenter presenter;
  // One answer is enough, because ShowMessage returns no choice to its caller.
  presenter.answers = {mrNo};
  EXPECT_EQ(MessageDlg(u"¿Borrar?", mtConfirmation, mbYesNo, 0), mrNo);
  ShowMessage(u"Listo");
  ASSERT_EQ(presenter.dialogs.size(), 2u);
  EXPECT_EQ(presenter.dialogs[0].caption, u"Confirm");
  EXPECT_EQ(presenter.dialogs[0].buttons, mbYesNo);
  // ShowMessage has no dialog type to name, so it shows the application's title.
  EXPECT_EQ(presenter.dialogs[1].caption, Application()->Title());
  EXPECT_EQ(presenter.dialogs[1].buttons, TMsgDlgButtons{mbOK});
}

// Yes, No and Cancel give the same numbers as the message box ids, so results of both kinds of box
// can be compared alike.
TEST(Dialogs, ButtonsGiveTheirModalResults) {
  EXPECT_EQ(ModalResultOf(mbOK), mrOk);
  EXPECT_EQ(ModalResultOf(mbYes), IDYES);
  EXPECT_EQ(ModalResultOf(mbNo), IDNO);
  EXPECT_EQ(ModalResultOf(mbCancel), IDCANCEL);
  EXPECT_EQ(ModalResultOf(mbYesToAll), mrYesToAll);
}

// EAbort ends an operation without telling the user. Errors of the rtl kind are shown with their
// own class name, other standard exceptions as "Exception", and a thrown value of any other type,
// here an int, as "Unknown exception".
TEST(HandleException, AbortIsSilentAndOtherErrorsReachTheDisplay) {
  vcl_test::RecordingPresenter presenter;
  Application()->HandleException(rtl::EAbort(u"Operation aborted"));
  EXPECT_TRUE(presenter.errors.empty());
  Application()->HandleException(rtl::EConvertError(u"'32/13/2024' is not a valid date"));
  Application()->HandleException(std::runtime_error("disk full"));
  Application()->HandleException(std::make_exception_ptr(42));
  ASSERT_EQ(presenter.errors.size(), 3u);
  EXPECT_EQ(presenter.errors[0].message, u"'32/13/2024' is not a valid date");
  EXPECT_EQ(presenter.errors[0].className, "EConvertError");
  EXPECT_EQ(presenter.errors[1].message, u"disk full");
  EXPECT_EQ(presenter.errors[1].className, "Exception");
  EXPECT_EQ(presenter.errors[2].message, u"Unknown exception");
}

TEST(HandleException, OnExceptionTakesThePlaceOfTheDisplay) {
  vcl_test::RecordingPresenter presenter;
  std::string seen;
  Application()->OnException = [&](rtl::TObject*, const std::exception& e) { seen = e.what(); };
  Application()->HandleException(rtl::EDatabaseError(u"sin conexión"));
  Application()->OnException = nullptr;
  EXPECT_EQ(seen, "sin conexión");
  EXPECT_TRUE(presenter.errors.empty());
}

// HandleException is the last stop for errors, so a failure of the display must not escape from
// it. The message being shown goes to stderr and is not lost.
TEST(HandleException, FailingPresenterFallsBackToStderr) {
  struct Broken : vcl_test::RecordingPresenter {
    void ShowError(const rtl::String&, const char*) override { throw std::runtime_error("no display"); }
  } presenter;
  ::testing::internal::CaptureStderr();
  Application()->HandleException(rtl::Exception(u"lost?"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("lost?"), std::string::npos);
}

TEST(Application, KnowsItsProgramAndThread) {
  // The title comes from the name of the running program, so this test depends on the test binary
  // being called vcl_tests.
  EXPECT_NE(Application()->ExeName().find(u"vcl_tests"), rtl::String::npos);
  EXPECT_EQ(Application()->Title(), u"vcl_tests");
  EXPECT_TRUE(Application()->OnMainThread());
  EXPECT_EQ(Application()->MainThreadId(), std::this_thread::get_id());
  vcl_test::RecordingPresenter presenter;
  // The presenter only passes on the address, so any object can stand for a report here.
  int report = 0;
  Application()->PreviewReport(&report);
  EXPECT_EQ(presenter.previews, (std::vector<void*>{&report}));
}
