/*
 * Keeps the one installed preview presenter in a function-local static, null until the host sets
 * it; setting again replaces it.
 */
#include "platform/report/preview_presenter.h"

namespace report {
namespace {

PreviewPresenter*& installed() {
  static PreviewPresenter* presenter = nullptr;
  return presenter;
}

}  // namespace

PreviewPresenter::~PreviewPresenter() = default;

void SetPreviewPresenter(PreviewPresenter* presenter) { installed() = presenter; }

PreviewPresenter* CurrentPreviewPresenter() { return installed(); }

}  // namespace report
