/*
 * Writes each page's lines in page order, skipping empty ones unless they are to be kept, and
 * commits the file only after the last write.
 */
#include "platform/report/simple_text_export.h"

#include "platform/report/output_file.h"
#include "platform/report/prepared_report.h"

namespace report {

void TSimpleTextExport::ExportPages(const render::PreparedReport& report) {
  render::OutputFile file(FileName());
  for (const render::PreparedPage& page : report.pages) {
    for (const std::string& line : render::PageLines(page)) {
      if (line.empty() && !emptyLines_) continue;
      file.Write(line.data(), line.size());
      file.Write("\n", 1);
    }
  }
  file.Commit();
}

}  // namespace report
