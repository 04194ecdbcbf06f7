/*
 * Gives the notification calls empty default bodies, so a host overrides just those it needs.
 */
#include "platform/vcl/presenter.h"

namespace vcl {

Presenter::~Presenter() = default;
void Presenter::Repaint(TControl&) {}
void Presenter::ModalShown(TForm&) {}
void Presenter::ModalClosed(TForm&, TModalResult) {}
void Presenter::PreviewReport(void*) {}

}  // namespace vcl
