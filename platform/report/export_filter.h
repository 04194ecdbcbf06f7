#pragma once
// What every export filter of a report shares: the file it writes and the settings callers
// give every filter. TReport::Export hands a filter the prepared pages; the filters are the
// platform's own (PDF, plain text), since the prepared pages are no public type.
#include "platform/api.h"
#include "platform/rtl/types.h"

namespace report {

namespace render {
struct PreparedReport;
}

class PLATFORM_API TCustomExportFilter {
 public:
  TCustomExportFilter();
  TCustomExportFilter(const TCustomExportFilter&) = default;
  TCustomExportFilter& operator=(const TCustomExportFilter&) = default;
  virtual ~TCustomExportFilter();

  // The file written; a Windows name goes through the platform's path mapping.
  const rtl::String& FileName() const noexcept { return fileName_; }
  void SetFileName(rtl::String fileName) { fileName_ = std::move(fileName); }

  // This platform shows no progress window, keeps prepared pages in memory and overwrites an
  // existing file without asking: these three keep the caller's settings and change nothing.
  bool ShowProgress() const noexcept { return showProgress_; }
  void SetShowProgress(bool value) noexcept { showProgress_ = value; }
  bool UseFileCache() const noexcept { return useFileCache_; }
  void SetUseFileCache(bool value) noexcept { useFileCache_ = value; }
  bool OverwritePrompt() const noexcept { return overwritePrompt_; }
  void SetOverwritePrompt(bool value) noexcept { overwritePrompt_ = value; }

  // Writes the pages to FileName, replacing the file. Raises EReportError without a file
  // name and EInOutError when the file cannot be written; a failed export leaves no file.
  virtual void ExportPages(const render::PreparedReport& report) = 0;

 private:
  rtl::String fileName_;
  bool showProgress_ = true;
  bool useFileCache_ = true;
  bool overwritePrompt_ = false;
};

}  // namespace report
