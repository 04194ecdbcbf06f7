// The run: start, refresh of the progress view and the error report.
#include "process/UInsCalc.h"

void TFrmInsCalc::BitBtnAceptaClick(vcl::TObject*) {}

void TFrmInsCalc::BitBtnActualizarClick(vcl::TObject*) {}

void TFrmInsCalc::BitBtnErroresClick(vcl::TObject*) {}
