#pragma once
// Message dialogs: shown and answered through the host's presenter; without one they answer
// their default button and write the message to stderr. UI thread.
#include "platform/api.h"
#include "platform/rtl/types.h"
#include "platform/vcl/message_dlg_types.h"
#include "platform/vcl/modal_result.h"

namespace vcl {

// Returns the modal result of the button pressed. The caption follows the type ("Warning",
// "Error", "Information", "Confirm"; the application title for mtCustom). The default
// button is OK, else Yes, else the first button given.
PLATFORM_API TModalResult MessageDlg(const rtl::String& message, TMsgDlgType type, TMsgDlgButtons buttons,
                                     int helpContext);
// An OK-only dialog captioned with the application title.
PLATFORM_API void ShowMessage(const rtl::String& message);

// The result a button gives.
PLATFORM_API TModalResult ModalResultOf(TMsgDlgBtn button);

}  // namespace vcl
