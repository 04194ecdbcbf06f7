#pragma once
// The calendar button: a flat button that lets the user pick a date and then fires OnClick.
// The date picked is offered as text (the short date format), "Unknown" when none was picked.
// Picking is a small modal calendar form, answered by the host's presenter like any modal form.
#include "framework/api.h"
#include "platform/rtl/types.h"
#include "platform/vcl/speed_button.h"

namespace framework {

class FRAMEWORK_API TZsFecha : public vcl::TSpeedButton {
 public:
  // The text Date holds when no date was picked.
  static constexpr const rtl::Char* kUnknown = u"Unknown";

  explicit TZsFecha(rtl::TComponent* AOwner);
  const char* ClassName() const noexcept override { return "TZsFecha"; }

  // The date picked by the last click as text, or "Unknown".
  const rtl::String& Date() const noexcept { return date_; }
  void SetDate(const rtl::String& date) { date_ = date; }

  // Shows the calendar form (with Date as its starting text when it is a date), then fires
  // OnClick. A date confirmed by the user becomes Date, in the short date format; a cancelled
  // form or a text that is no date leaves "Unknown". requires: UI thread.
  void Click() override;

  // Name of the calendar form the host answers ("FrmZsFecha"), of its date field
  // ("edtFecha") and its buttons ("BitBtnAceptar", "BitBtnCancelar").
  static constexpr const rtl::Char* kFormName = u"FrmZsFecha";

 private:
  rtl::String date_ = kUnknown;
};

}  // namespace framework
