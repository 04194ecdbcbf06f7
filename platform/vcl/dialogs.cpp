/*
 * Routes a message to the current presenter, or logs it and takes the default answer when there is
 * none. The thread check comes first, so a call from another thread fails before it reaches the
 * presenter or the log.
 */
#include "platform/vcl/dialogs.h"

#include <array>
#include <cstdio>

#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/default_answers.h"
#include "platform/vcl/exceptions.h"
#include "platform/vcl/presenter.h"

namespace vcl {

namespace {

rtl::String CaptionOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning:
      return u"Warning";
    case mtError:
      return u"Error";
    case mtInformation:
      return u"Information";
    case mtConfirmation:
      return u"Confirm";
    case mtCustom:
      break;
  }
  // Reached by mtCustom, and by a value outside the enum.
  return Application()->Title();
}

}  // namespace

TModalResult ModalResultOf(TMsgDlgBtn button) {
  // Indexed by the button's enum value, so the entries must stay in the order of TMsgDlgBtn; the
  // index is not range-checked.
  static constexpr std::array<TModalResult, 12> results = {
      mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrHelp, mrClose};
  return results[static_cast<std::size_t>(button)];
}

TModalResult MessageDlg(const rtl::String& message, TMsgDlgType type, TMsgDlgButtons buttons,
                        int helpContext) {
  if (!Application()->OnMainThread()) throw EInvalidOperation(u"MessageDlg requires the UI thread");
  const rtl::String caption = CaptionOf(type);
  if (Presenter* presenter = Application()->CurrentPresenter()) {
    return presenter->MessageDlg(message, caption, type, buttons, helpContext);
  }
  std::fprintf(stderr, "[%s] %s\n", rtl::ToUtf8(caption).c_str(), rtl::ToUtf8(message).c_str());
  return defaults::dialogAnswer(buttons);
}

// The answer is dropped, since OK is the only button.
void ShowMessage(const rtl::String& message) { MessageDlg(message, mtCustom, {mbOK}, 0); }

}  // namespace vcl
