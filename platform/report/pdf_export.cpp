#include "platform/report/pdf_export.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include "platform/report/output_file.h"
#include "platform/report/prepared_report.h"
#include "platform/report/report_error.h"
#include "platform/rtl/utf.h"

namespace report {
namespace {

using render::PreparedPicture;
using render::PreparedText;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const noexcept { cairo_destroy(c); }
};

// cairo calls this from C code, so a failure goes back as a status and not as an exception.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  return static_cast<render::OutputFile*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                        : CAIRO_STATUS_WRITE_ERROR;
}

void setColor(cairo_t* cr, const layout::Rgb& color) {
  cairo_set_source_rgb(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
}

// The boxes and pango's lines are walked in step, so box i must describe line i. The fill comes
// first to lie under the text.
void drawText(cairo_t* cr, const PreparedText& item, const render::ShapedText& text) {
  if (item.fill) {
    setColor(cr, *item.fill);
    cairo_rectangle(cr, item.x, item.y, item.width, item.height);
    cairo_fill(cr);
  }
  setColor(cr, item.color);
  const auto& boxes = text.Lines();
  std::size_t index = 0;
  // Only this page's lines are drawn: clipping would leave the hidden ones in the file.
  for (GSList* line = pango_layout_get_lines_readonly(text.Layout()); line != nullptr && index < boxes.size();
       line = line->next, ++index) {
    const render::LineBox& box = boxes[index];
    if (!item.Shows(box)) continue;
    cairo_move_to(cr, item.originX + box.x, item.originY + box.baseline);
    pango_cairo_show_layout_line(cr, static_cast<PangoLayoutLine*>(line->data));
  }
}

void drawPicture(cairo_t* cr, const PreparedPicture& item) {
  cairo_save(cr);
  if (!item.picture) {
    // An image that cannot be read keeps its place as a light frame.
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_set_line_width(cr, 0.5);
    // A stroke is centred on its path, so moving the path in by half of the 0.5 line width keeps
    // the frame within the item.
    cairo_rectangle(cr, item.x + 0.25, item.y + 0.25, item.width - 0.5, item.height - 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
    return;
  }
  const render::Picture& picture = *item.picture;
  // The smaller ratio fits the whole picture and keeps its proportions: 200 by 100 in an item of
  // 100 by 100 gives min(0.5, 1) = 0.5, so it is drawn 100 by 50 and, when centred, 25 lower.
  const double scale = std::min(item.width / picture.Width(), item.height / picture.Height());
  const double width = picture.Width() * scale, height = picture.Height() * scale;
  const double x = item.center ? item.x + (item.width - width) / 2 : item.x;
  const double y = item.center ? item.y + (item.height - height) / 2 : item.y;
  // Moving before scaling keeps x and y in page units; after both, the rectangle is given in
  // picture pixels.
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, picture.Surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, picture.Width(), picture.Height());
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

void TPDFExport::ExportPages(const render::PreparedReport& report) {
  render::OutputFile file(FileName());
  const double firstWidth = report.pages.empty() ? 612 : report.pages.front().width;
  const double firstHeight = report.pages.empty() ? 792 : report.pages.front().height;
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_pdf_surface_create_for_stream(writeToFile, &file, firstWidth, firstHeight));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                 rtl::ToUtf8(report.title.empty() ? report.name : report.title).c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "insignias");
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
  for (const render::PreparedPage& page : report.pages) {
    cairo_pdf_surface_set_size(surface.get(), page.width, page.height);
    for (const render::PreparedItem& item : page.items) {
      if (const auto* text = std::get_if<PreparedText>(&item)) {
        if (text->styled && !htmlTags_) {
          drawText(cr.get(), *text, *text->text->Unstyled());
        } else {
          drawText(cr.get(), *text, *text->text);
        }
      } else {
        drawPicture(cr.get(), std::get<PreparedPicture>(item));
      }
    }
    cairo_show_page(cr.get());
  }
  const cairo_status_t drawing = cairo_status(cr.get());
  cr.reset();
  cairo_surface_finish(surface.get());
  const cairo_status_t status =
      drawing != CAIRO_STATUS_SUCCESS ? drawing : cairo_surface_status(surface.get());
  surface.reset();
  if (status != CAIRO_STATUS_SUCCESS && status != CAIRO_STATUS_WRITE_ERROR)
    throw EReportError(u"The PDF could not be drawn: " + rtl::FromUtf8(cairo_status_to_string(status)));
  file.Commit();  // reports a failed write
}

}  // namespace report
