#pragma once
// The PDF export filter: every page as vector text and pictures, fonts embedded, the texts'
// formatting tags rendered.
#include "platform/api.h"
#include "platform/report/export_filter.h"

namespace report {

enum TPDFProtectionFlag : unsigned { ePrint = 1, eModify = 2, eCopy = 4, eAnnot = 8 };
using TPDFProtectionFlags = unsigned;

class PLATFORM_API TPDFExport : public TCustomExportFilter {
 public:
  // Pictures are embedded without loss, so the JPEG quality changes nothing; kept as set.
  int Quality() const noexcept { return quality_; }
  void SetQuality(int quality) noexcept { quality_ = quality; }
  // When off, texts print without the styles of their formatting tags (the tags never print).
  bool HTMLTags() const noexcept { return htmlTags_; }
  void SetHTMLTags(bool value) noexcept { htmlTags_ = value; }
  // What a reader may do with the file. The file is written unencrypted, which grants all four.
  TPDFProtectionFlags ProtectionFlags() const noexcept { return protectionFlags_; }
  void SetProtectionFlags(TPDFProtectionFlags flags) noexcept { protectionFlags_ = flags; }

  void ExportPages(const render::PreparedReport& report) override;

 private:
  int quality_ = 95;
  bool htmlTags_ = true;
  TPDFProtectionFlags protectionFlags_ = ePrint | eModify | eCopy | eAnnot;
};

}  // namespace report
