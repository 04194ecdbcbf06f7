/*
 * Picks the answer for an unattended message box or dialog from its flags or button set alone.
 * Message boxes go through a table of buttons per set and the default-button bits; dialogs test
 * the preferred buttons first and then scan the rest.
 */
#include "platform/vcl/default_answers.h"

#include <array>
#include <span>

#include "platform/vcl/dialogs.h"
#include "platform/vcl/message_box_flags.h"

namespace vcl::defaults {

namespace {

// The buttons of each button set, in the order the default-button flags count them.
std::span<const int> buttonsOf(int flags) {
  static constexpr std::array<int, 1> ok{IDOK};
  static constexpr std::array<int, 2> okCancel{IDOK, IDCANCEL};
  static constexpr std::array<int, 3> abortRetryIgnore{IDABORT, IDRETRY, IDIGNORE};
  static constexpr std::array<int, 3> yesNoCancel{IDYES, IDNO, IDCANCEL};
  static constexpr std::array<int, 2> yesNo{IDYES, IDNO};
  static constexpr std::array<int, 2> retryCancel{IDRETRY, IDCANCEL};
  static constexpr std::array<int, 3> cancelTryContinue{IDCANCEL, IDTRYAGAIN, IDCONTINUE};
  switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return okCancel;
    case MB_ABORTRETRYIGNORE:
      return abortRetryIgnore;
    case MB_YESNOCANCEL:
      return yesNoCancel;
    case MB_YESNO:
      return yesNo;
    case MB_RETRYCANCEL:
      return retryCancel;
    case MB_CANCELTRYCONTINUE:
      return cancelTryContinue;
    default:
      return ok;
  }
}

}  // namespace

int messageBoxAnswer(int flags) {
  const auto buttons = buttonsOf(flags);
  // The shift turns the default-button bits into a 0-based index: MB_YESNO with MB_DEFBUTTON2
  // (0x100) gives 1, so IDNO.
  const auto index = static_cast<std::size_t>((flags & MB_DEFMASK) >> 8);
  // An index past the set falls back to the first button, as MB_OKCANCEL with MB_DEFBUTTON3 gives
  // IDOK.
  return index < buttons.size() ? buttons[index] : buttons[0];
}

TModalResult dialogAnswer(TMsgDlgButtons buttons) {
  if (buttons.Contains(mbOK)) return mrOk;
  if (buttons.Contains(mbYes)) return mrYes;
  // The set keeps no order of its own, so "first" means first in the enum; an empty set ends in
  // mrNone.
  for (int button = mbYes; button <= mbClose; ++button) {
    if (buttons.Contains(static_cast<TMsgDlgBtn>(button)))
      return ModalResultOf(static_cast<TMsgDlgBtn>(button));
  }
  return mrNone;
}

}  // namespace vcl::defaults
