#include "framework/ZsFecha.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/datetime_format.h"
#include "platform/rtl/datetime_parse.h"
#include "platform/rtl/strings.h"
#include "platform/vcl/bit_btn.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/form.h"

namespace framework {
namespace {

// The calendar the user picks in: a date field and two buttons. The host shows it as it likes
// (a real calendar); what it hands back is the date field's text and the modal result.
rtl::String PickDate(const rtl::String& start) {
  auto form = rtl::CreateUnowned<vcl::TForm>();
  form->SetName(TZsFecha::kFormName);
  form->SetCaption(u"Calendario");
  form->SetBorderStyle(vcl::bsDialog);
  form->SetPosition(vcl::poScreenCenter);
  form->SetClientWidth(200);
  form->SetClientHeight(80);
  auto* edit = rtl::Create<vcl::TEdit>(form.get());
  edit->SetName(u"edtFecha");
  edit->SetParent(form.get());
  edit->SetBounds(10, 10, 180, 21);
  edit->SetTabStop(true);
  edit->SetText(start);
  auto* ok = rtl::Create<vcl::TBitBtn>(form.get());
  ok->SetName(u"BitBtnAceptar");
  ok->SetParent(form.get());
  ok->SetBounds(10, 45, 85, 25);
  ok->SetKind(vcl::bkOK);
  ok->SetCaption(u"&Aceptar");
  auto* cancel = rtl::Create<vcl::TBitBtn>(form.get());
  cancel->SetName(u"BitBtnCancelar");
  cancel->SetParent(form.get());
  cancel->SetBounds(105, 45, 85, 25);
  cancel->SetKind(vcl::bkCancel);
  cancel->SetCaption(u"&Cancelar");
  if (form->ShowModal() != vcl::mrOk) return TZsFecha::kUnknown;
  rtl::TDateTime picked = 0;
  if (!rtl::TryStrToDate(rtl::Trim(edit->Text()), picked)) return TZsFecha::kUnknown;
  return rtl::DateToStr(picked);
}

}  // namespace

TZsFecha::TZsFecha(rtl::TComponent* AOwner) : vcl::TSpeedButton(AOwner) {
  SetFlat(true);
  SetNumGlyphs(2);
  SetGlyph(u"Calendario");
}

void TZsFecha::Click() {
  rtl::TDateTime current = 0;
  const rtl::String start = rtl::TryStrToDate(date_, current) ? date_ : rtl::DateToStr(rtl::Date());
  date_ = PickDate(start);
  vcl::TSpeedButton::Click();
}

}  // namespace framework
