#pragma once
// The plain-text export filter: the pages' text as a reader sees it, UTF-8, one line per
// printed line (objects on one baseline share a line), tags stripped.
#include "platform/api.h"
#include "platform/report/export_filter.h"

namespace report {

class PLATFORM_API TSimpleTextExport : public TCustomExportFilter {
 public:
  // Keeps the lines that hold nothing but blanks.
  bool EmptyLines() const noexcept { return emptyLines_; }
  void SetEmptyLines(bool value) noexcept { emptyLines_ = value; }
  // The text never carries frames or columns and is always UTF-8: these keep the caller's
  // settings and change nothing.
  bool Frames() const noexcept { return frames_; }
  void SetFrames(bool value) noexcept { frames_ = value; }
  bool OEMCodepage() const noexcept { return oemCodepage_; }
  void SetOEMCodepage(bool value) noexcept { oemCodepage_ = value; }
  bool DeleteEmptyColumns() const noexcept { return deleteEmptyColumns_; }
  void SetDeleteEmptyColumns(bool value) noexcept { deleteEmptyColumns_ = value; }

  void ExportPages(const render::PreparedReport& report) override;

 private:
  bool emptyLines_ = false;
  bool frames_ = false;
  bool oemCodepage_ = false;
  bool deleteEmptyColumns_ = true;
};

}  // namespace report
