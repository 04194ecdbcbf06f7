#pragma once
// The host's side of the report preview, installed once: it shows a prepared report (its
// pages, or a PDF written through TReport::Export) and returns when the user closes it.
// Called on the UI thread only.
#include "platform/api.h"

namespace report {

class TReport;

class PLATFORM_API PreviewPresenter {
 public:
  virtual ~PreviewPresenter();
  // Blocks while the preview is shown; may run the message loop meanwhile.
  virtual void ShowReport(TReport& report) = 0;
};

// Not owned; it must stay valid until replaced. nullptr removes it.
PLATFORM_API void SetPreviewPresenter(PreviewPresenter* presenter);
PLATFORM_API PreviewPresenter* CurrentPreviewPresenter();

}  // namespace report
