#pragma once
// What a message box or dialog answers when no one is there to press a button: its default
// button.
#include "platform/vcl/message_dlg_types.h"
#include "platform/vcl/modal_result.h"

namespace vcl::defaults {

// The default button of a MessageBox with these flags (IDOK, IDYES ...).
int messageBoxAnswer(int flags);
// The default button of a MessageDlg: OK, else Yes, else the first button given.
TModalResult dialogAnswer(TMsgDlgButtons buttons);

}  // namespace vcl::defaults
