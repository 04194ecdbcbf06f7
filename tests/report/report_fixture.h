#pragma once
// What the report tests share: the error list and company data sets, a scratch folder, and
// the poppler tools that read a PDF back (text, positions, fonts, pixels).
#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/data/client_data_set.h"
#include "platform/report/layout_location.h"
#include "platform/report/pdf_export.h"
#include "platform/report/report.h"
#include "platform/report/simple_text_export.h"
#include "platform/rtl/utf.h"
#include "support/file_text.h"

namespace report::test {

namespace fs = std::filesystem;

// A data set of one text field, TXT_ERRO, with one row per entry, on its first row.
inline std::unique_ptr<data::TClientDataSet> MakeLog(const std::vector<rtl::String>& entries,
                                                     data::TFieldType type = data::ftString) {
  auto ds = std::make_unique<data::TClientDataSet>();
  ds->FieldDefs().Add(u"TXT_ERRO", type, type == data::ftString ? 1024 : 0);
  ds->CreateDataSet();
  for (const rtl::String& entry : entries) {
    ds->Append();
    ds->FieldByName(u"TXT_ERRO")->SetAsString(entry);
    ds->Post();
  }
  ds->First();
  return ds;
}

// An image field holds one byte per character.
inline rtl::String BlobText(const std::string& bytes) {
  rtl::String text;
  for (const char c : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(c));
  return text;
}

// The company of the report's header, without a logo unless one is given.
inline std::unique_ptr<data::TClientDataSet> MakeCompany(const rtl::String& name, const rtl::String& nit,
                                                         const std::string& logo = {}) {
  auto ds = std::make_unique<data::TClientDataSet>();
  ds->FieldDefs().Add(u"NOM_EMPR", data::ftString, 200);
  ds->FieldDefs().Add(u"NIT_EMPR", data::ftString, 20);
  ds->FieldDefs().Add(u"PAI_EMPR", data::ftString, 3);
  ds->FieldDefs().Add(u"BMP_REPO", data::ftBlob);
  ds->CreateDataSet();
  ds->Append();
  ds->FieldByName(u"NOM_EMPR")->SetAsString(name);
  ds->FieldByName(u"NIT_EMPR")->SetAsString(nit);
  ds->FieldByName(u"PAI_EMPR")->SetAsString(u"COL");
  if (!logo.empty()) ds->FieldByName(u"BMP_REPO")->SetAsString(BlobText(logo));
  ds->Post();
  ds->First();
  return ds;
}

// A folder of its own for each test, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = fs::temp_directory_path() / ("insignias-report-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

// Standard output of a command; the test fails when the command fails.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return out;
}

inline std::string PdfText(const fs::path& pdf) {
  return RunCommand("pdftotext -layout " + Quote(pdf) + " -");
}
// In the order the page draws its text: the layout mode reads "a < 0 & b" as "a<0&b".
inline std::string PdfRawText(const fs::path& pdf) {
  return RunCommand("pdftotext -raw " + Quote(pdf) + " -");
}
inline std::string PdfFonts(const fs::path& pdf) { return RunCommand("pdffonts " + Quote(pdf)); }

inline int PdfPages(const fs::path& pdf) {
  std::istringstream info(RunCommand("pdfinfo " + Quote(pdf)));
  std::string line;
  while (std::getline(info, line))
    if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
  return -1;
}

// One word of `pdftotext -bbox`, in points from the page's top left.
struct Word {
  std::string text;
  double xMin, yMin, xMax, yMax;
  int page;
};

inline std::vector<Word> PdfWords(const fs::path& pdf) {
  const std::string html = RunCommand("pdftotext -bbox " + Quote(pdf) + " -");
  std::vector<Word> words;
  int page = 0;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    if (html.compare(at, 5, "<page") == 0) ++page;
    if (html.compare(at, 6, "<word ") == 0) {
      Word w{};
      w.page = page;
      std::sscanf(html.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">", &w.xMin,
                  &w.yMin, &w.xMax, &w.yMax);
      const std::size_t start = html.find('>', at) + 1;
      w.text = html.substr(start, html.find('<', start) - start);
      words.push_back(w);
    }
    ++at;
  }
  return words;
}

inline const Word* FindWord(const std::vector<Word>& words, const std::string& text, int page = 1) {
  for (const Word& w : words)
    if (w.text == text && w.page == page) return &w;
  return nullptr;
}

using test_support::ReadFile;

constexpr double kPointsPerMm = 72.0 / 25.4;

struct Rgb {
  int red = -1, green = -1, blue = -1;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "rgb(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// The colour at a point (in points from the top left) of a page rendered by pdftoppm.
inline Rgb PdfPixel(const fs::path& pdf, int page, double xPt, double yPt, int dpi = 60) {
  const fs::path prefix = pdf.parent_path() / ("render-" + std::to_string(page));
  RunCommand("pdftoppm -r " + std::to_string(dpi) + " -png -singlefile -f " + std::to_string(page) + " -l " +
             std::to_string(page) + " " + Quote(pdf) + " " + Quote(prefix));
  const fs::path png = prefix.string() + ".png";
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  Rgb color;
  const int x = static_cast<int>(xPt / 72 * dpi), y = static_cast<int>(yPt / 72 * dpi);
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(image) &&
      y < cairo_image_surface_get_height(image)) {
    const unsigned char* data = cairo_image_surface_get_data(image);
    const auto pixel =
        *reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(image) + x * 4);
    color = Rgb{static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                static_cast<int>(pixel & 0xFF)};
  }
  cairo_surface_destroy(image);
  return color;
}

// Loads a layout given as text.
inline void LoadLayout(TReport& report, const std::string& json) {
  std::istringstream in(json);
  report.LoadFromStream(in);
}

// A small page with one stretching, splitting data band over "Log" (TXT_ERRO, tags on) and the
// variable Who; objects may be added to the band through extraObjects.
inline std::string MiniLayout(const std::string& bandFont = R"({"name": "Arial", "size": 10})",
                              double pageHeight = 60) {
  return R"({
    "report": "Mini",
    "page": {"width": 100, "height": )" +
         std::to_string(pageHeight) + R"(, "margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}},
    "dataSets": ["Log"],
    "variables": [{"category": "G", "names": ["Who"]}],
    "bands": [
      {"kind": "masterData", "name": "Rows", "dataSet": "Log", "height": 5, "stretch": true, "allowSplit": true,
       "objects": [{"kind": "text", "name": "Row", "left": 0, "top": 0, "width": 90, "height": 5,
                    "text": "[Log.\"TXT_ERRO\"]", "stretch": true, "htmlTags": true, "font": )" +
         bandFont + R"(,
                    "highlight": {"condition": "(<LINE> MOD 2)<>0", "fill": 15329769}}]}
    ]
  })";
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline void ExportPdf(TReport& report, const fs::path& pdf) {
  TPDFExport filter;
  filter.SetFileName(rtl::FromUtf8(pdf.string()));
  report.Export(filter);
}

inline std::string ExportText(TReport& report, const fs::path& txt) {
  TSimpleTextExport filter;
  filter.SetFileName(rtl::FromUtf8(txt.string()));
  report.Export(filter);
  return ReadFile(txt);
}

// The error report's layout, bound to its three data sets, with the library's variables.
struct ErrorReport {
  std::unique_ptr<data::TClientDataSet> clientLog = MakeLog({});
  std::unique_ptr<data::TClientDataSet> serverLog = MakeLog({}, data::ftMemo);
  std::unique_ptr<data::TClientDataSet> company = MakeCompany(u"Tarvex Ltda", u"900123456");
  TReport report;

  ErrorReport() {
    report.LoadFromFile(LayoutFilePath(u"RptErrores.layout.json"));
    Bind();
    report.OnGetValue = [](const rtl::String& name, ole::Variant& value) {
      if (name == u"gStCodUsua") value = ole::Variant(u"ADMIN");
      if (name == u"gStNomProg") value = ole::Variant(u"ZInsCalc");
      if (name == u"gStTituloReporte") value = ole::Variant(u"Reporte Errores");
      if (name == u"gStRptDefinicion") value = ole::Variant(u"Liquidación de insignias");
    };
  }
  void Bind() {
    report.SetDataSet(u"CdsRptErrores", clientLog.get());
    report.SetDataSet(u"QryGnDloge", serverLog.get());
    report.SetDataSet(u"QryGnEmpre", company.get());
  }
};

}  // namespace report::test
