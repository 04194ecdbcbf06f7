/*
 * Stands in for the window system during its own lifetime: the constructor registers it with the
 * application and the destructor takes it out again. Message boxes and dialogs draw their answers
 * from one shared queue, so a test must queue them in the order in which the questions will come.
 * The other calls append to public lists for the test to inspect, and ModalShown also runs a hook
 * through which a test can answer or close a modal form.
 */
#pragma once
// A presenter for tests: records what the window system shows and answers dialogs with the
// answers queued in it (the default button when none is queued).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/types.h"
#include "platform/vcl/application.h"
#include "platform/vcl/control.h"
#include "platform/vcl/form.h"
#include "platform/vcl/presenter.h"

namespace vcl_test {

using namespace vcl;

class RecordingPresenter : public Presenter {
 public:
  struct Box {
    rtl::String text;
    rtl::String caption;
    int flags;
  };
  struct Dialog {
    rtl::String message;
    rtl::String caption;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
  };
  struct Error {
    rtl::String message;
    std::string className;
  };

  RecordingPresenter() {
    // Done before registering, so that those notices do not end up in this recorder's lists.
    Application()->ProcessMessages();  // notices left by earlier tests
    Application()->SetPresenter(this);
  }
  ~RecordingPresenter() override {
    // A test may have replaced or removed the presenter meanwhile; that choice is left alone.
    if (Application()->CurrentPresenter() == this) Application()->SetPresenter(nullptr);
  }

  int MessageBox(const rtl::String& text, const rtl::String& caption, int flags) override {
    boxes.push_back({text, caption, flags});
    return Next(1);
  }
  TModalResult MessageDlg(const rtl::String& message, const rtl::String& caption, TMsgDlgType type,
                          TMsgDlgButtons buttons, int) override {
    dialogs.push_back({message, caption, type, buttons});
    return Next(mrOk);
  }
  void ShowError(const rtl::String& message, const char* className) override {
    // The class name is copied into a string, so tests compare its text and not a pointer.
    errors.push_back({message, className});
  }
  void Repaint(TControl& control) override { repaints.push_back(control.Handle()); }
  void ModalShown(TForm& form) override {
    modalShown.push_back(&form);
    if (onModalShown) onModalShown(form);
  }
  void ModalClosed(TForm& form, TModalResult result) override { modalClosed.push_back({&form, result}); }
  void PreviewReport(void* report) override { previews.push_back(report); }

  std::deque<int> answers;
  std::function<void(TForm&)> onModalShown;
  std::vector<Box> boxes;
  std::vector<Dialog> dialogs;
  std::vector<Error> errors;
  std::vector<HWND> repaints;
  // Forms are kept as plain pointers, not owned, and may outlast the form; use them only to
  // compare identity.
  std::vector<TForm*> modalShown;
  std::vector<std::pair<TForm*, TModalResult>> modalClosed;
  std::vector<void*> previews;

 private:
  int Next(int fallback) {
    if (answers.empty()) return fallback;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace vcl_test
