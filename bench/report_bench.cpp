// Time per log entry of the error report written as PDF (prepare and export), against laying
// out and drawing the same texts with pango alone on a PDF surface, in the same run.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/client_data_set.h"
#include "platform/report/layout_location.h"
#include "platform/report/pdf_export.h"
#include "platform/report/report.h"
#include "platform/rtl/utf.h"

namespace {

// Writes the same 10,000 log texts to a PDF in two ways and reports the time per entry. Entries()
// builds the texts once for both sides. Baseline places each text itself with pango and cairo,
// starting a new page when one no longer fits. Subject loads the texts into a data set before
// timing and then repeats PrepareReport and Export on one report object. Each side overwrites its
// own file in the temporary folder on every iteration.
constexpr int kEntries = 10000;
// PDF surfaces measure in points, 72 to the inch of 25.4 mm.
constexpr double kPointsPerMm = 72.0 / 25.4;

// Entries as the error log writes them: a bold code, then messages of one or two lines.
const std::vector<std::string>& Entries() {
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> out;
    for (int i = 1; i <= kEntries; ++i) {
      std::string entry = "<b>" + std::to_string(i) + ":</b>  Empleado " + std::to_string(100000 + i) +
                          ": no tiene insignia asignada en el periodo";
      // Every fifth entry gets the longer message, 2,000 of the 10,000.
      if (i % 5 == 0)
        entry +=
            " y la fecha de asignación es posterior a la fecha del proceso, revise la evaluación de "
            "desempeño "
            "del empleado antes de liquidar";
      out.push_back(std::move(entry));
    }
    return out;
  }();
  return entries;
}

std::string OutputPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void Baseline(benchmark::State& state) {
  const std::string path = OutputPath("insignias-report-bench-baseline.pdf");
  // A letter page, 612 by 792 points. The text area runs from 35 mm to 265.4 mm down the page,
  // with 10 mm margins at the sides.
  const double pageWidth = 215.9 * kPointsPerMm, pageHeight = 279.4 * kPointsPerMm;
  const double top = 35 * kPointsPerMm, bottom = (279.4 - 14) * kPointsPerMm, left = 10 * kPointsPerMm;
  const double width = 195.9 * kPointsPerMm;
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), pageWidth, pageHeight);
    cairo_t* cr = cairo_create(surface);
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    // With hinting and glyph rounding off, text widths are not fitted to a pixel grid. These
    // options must be set before the layouts are made from the context.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
    // An absolute size is in device units, here 10 points. A plain size would be scaled by the
    // context's resolution.
    pango_font_description_set_absolute_size(font, 10 * PANGO_SCALE);
    double y = top;
    for (const std::string& entry : Entries()) {
      PangoLayout* layout = pango_layout_new(context);
      pango_layout_set_font_description(layout, font);
      // Pango measures in units of 1/PANGO_SCALE, so the width is multiplied here and the height
      // divided below.
      pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      pango_layout_set_markup(layout, entry.data(), static_cast<int>(entry.size()));
      int w = 0, h = 0;
      pango_layout_get_size(layout, &w, &h);
      const double height = static_cast<double>(h) / PANGO_SCALE;
      // An entry is never split. With the limit at about 752.3 points, a 12-point entry at y = 745
      // would end at 757 and so moves to the next page.
      if (y + height > bottom) {
        cairo_show_page(cr);
        y = top;
      }
      cairo_move_to(cr, left, y);
      pango_cairo_show_layout(cr, layout);
      y += height;
      g_object_unref(layout);
    }
    // Emits the last page, which the break in the loop leaves open.
    cairo_show_page(cr);
    pango_font_description_free(font);
    g_object_unref(context);
    cairo_destroy(cr);
    // Finishing the surface completes the PDF file, so that cost is inside the timed loop.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
  }
  // The rate is entries times iterations over time, and kInvert turns it into seconds per entry:
  // one iteration of 2 s gives 5,000 per second, shown as 0.0002.
  state.counters["per_entry"] = benchmark::Counter(
      kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Subject(benchmark::State& state) {
  // Declared before the report, which is given pointers to them, so they are destroyed after it.
  data::TClientDataSet clientLog, serverLog, company;
  clientLog.FieldDefs().Add(u"TXT_ERRO", data::ftString, 1024);
  clientLog.CreateDataSet();
  for (const std::string& entry : Entries()) {
    clientLog.Append();
    clientLog.FieldByName(u"TXT_ERRO")->SetAsString(rtl::FromUtf8(entry));
    clientLog.Post();
  }
  // This log has its field but no rows, so all the entries come from clientLog.
  serverLog.FieldDefs().Add(u"TXT_ERRO", data::ftMemo);
  serverLog.CreateDataSet();
  company.FieldDefs().Add(u"NOM_EMPR", data::ftString, 100);
  company.FieldDefs().Add(u"NIT_EMPR", data::ftString, 20);
  company.FieldDefs().Add(u"BMP_REPO", data::ftBlob);
  company.CreateDataSet();
  company.Append();
  company.FieldByName(u"NOM_EMPR")->SetAsString(u"Tarvex Ltda");
  company.FieldByName(u"NIT_EMPR")->SetAsString(u"900123456");
  company.Post();

  report::TReport report;
  report.LoadFromFile(report::LayoutFilePath(u"RptErrores.layout.json"));
  report.SetDataSet(u"CdsRptErrores", &clientLog);
  report.SetDataSet(u"QryGnDloge", &serverLog);
  report.SetDataSet(u"QryGnEmpre", &company);
  // Answers each request for a value with the name that was asked for, so the report needs no real
  // program values.
  report.OnGetValue = [](const rtl::String& name, ole::Variant& value) { value = ole::Variant(name); };
  report::TPDFExport pdf;
  pdf.SetFileName(rtl::FromUtf8(OutputPath("insignias-report-bench-subject.pdf")));
  for (auto _ : state) {
    report.PrepareReport();
    report.Export(pdf);
  }
  // Read after the loop, so it gives the pages of the last preparation and not a sum over the
  // iterations.
  state.counters["pages"] = report.PagesCount();
  state.counters["per_entry"] = benchmark::Counter(
      kEntries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(Baseline)->Name("ReportPdf/baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(Subject)->Name("ReportPdf/Subject")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
