/* A host written in C drives a form through the window API: this file also proves that the
 * header compiles as C. */
#include <stddef.h>

#include "platform/vcl/window_api.h"

/* Types a date, presses "Actualizar" and reads the gauge; returns the first failing status. */
int32_t zw_c_drive_form(ZwHwnd form, ZwGaugeState* gauge_state) {
  static const char16_t edit_name[] = u"edtFecInic";
  static const char16_t button_name[] = u"BitBtnActualizar";
  static const char16_t gauge_name[] = u"GgePorProc";
  static const char16_t date[] = u"01/03/2024";
  ZwHwnd edit = 0, button = 0, gauge = 0;
  int32_t status = ZwFindControl(form, edit_name, &edit);
  if (status != ZW_OK) return status;
  status = ZwSetText(edit, date, -1);
  if (status != ZW_OK) return status;
  status = ZwFindControl(form, button_name, &button);
  if (status != ZW_OK) return status;
  status = ZwClick(button);
  if (status != ZW_OK) return status;
  status = ZwFindControl(form, gauge_name, &gauge);
  if (status != ZW_OK) return status;
  return ZwGetGauge(gauge, gauge_state);
}
