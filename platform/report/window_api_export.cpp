// The window API's report export: lets a host keep the report a preview hands it as a file.
// It lives with the report, which already sits on the toolkit, so the toolkit never needs it.
#include "platform/report/pdf_export.h"
#include "platform/report/report.h"
#include "platform/report/simple_text_export.h"
#include "platform/vcl/window_api.h"
#include "platform/vcl/window_api_guard.h"

using namespace vcl::window_api;

int32_t ZwExportReport(void* report, int32_t format, const char16_t* file_name) {
  return guarded(Thread::ui, [&]() -> int32_t {
    requireArgument(report);
    requireArgument(file_name);
    if (*file_name == u'\0' || (format != ZW_REPORT_PDF && format != ZW_REPORT_TEXT))
      return ZW_E_BAD_ARGUMENT;
    auto& prepared = *static_cast<report::TReport*>(report);
    if (format == ZW_REPORT_PDF) {
      report::TPDFExport filter;
      filter.SetFileName(file_name);
      prepared.Export(filter);
    } else {
      report::TSimpleTextExport filter;
      filter.SetFileName(file_name);
      prepared.Export(filter);
    }
    return ZW_OK;
  });
}
