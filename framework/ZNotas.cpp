#include "framework/ZNotas.h"

namespace framework {

TZNotas::TZNotas(rtl::TComponent* AOwner) : vcl::TPanel(AOwner) {
  SetAlignment(vcl::taLeftJustify);
  SetBevelOuter(vcl::bvNone);
}

void TZNotas::SetTituloForma(const rtl::String& titulo) {
  tituloForma_ = titulo;
  ShowTexts();
}

void TZNotas::SetNotas(const rtl::String& notas) {
  notas_ = notas;
  ShowTexts();
}

void TZNotas::ShowTexts() { SetCaption(notas_.empty() ? tituloForma_ : tituloForma_ + u"\r\n" + notas_); }

}  // namespace framework
