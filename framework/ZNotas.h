#pragma once
// The notes strip of a process form: a panel at the top of the form that shows the form's
// title (TituloForma) and a free note for the user.
#include "framework/api.h"
#include "platform/vcl/panel.h"

namespace framework {

class FRAMEWORK_API TZNotas : public vcl::TPanel {
 public:
  explicit TZNotas(rtl::TComponent* AOwner);
  const char* ClassName() const noexcept override { return "TZNotas"; }

  // The title of the form the notes belong to; it is what the strip shows first.
  const rtl::String& TituloForma() const noexcept { return tituloForma_; }
  void SetTituloForma(const rtl::String& titulo);
  // A further line under the title; empty unless set.
  const rtl::String& Notas() const noexcept { return notas_; }
  void SetNotas(const rtl::String& notas);

 private:
  void ShowTexts();

  rtl::String tituloForma_;
  rtl::String notas_;
};

}  // namespace framework
