// The error report's layout rendered to PDF and read back with poppler's tools.
#include "platform/rtl/datetime.h"
#include "report/report_fixture.h"
#include "rtl/fixed_clock.h"

namespace report::test {
namespace {

using rtl::String;

String Number(int n) { return rtl::FromUtf8(std::to_string(n)); }

std::vector<String> Entries(int count) {
  std::vector<String> entries;
  for (int i = 1; i <= count; ++i)
    entries.push_back(u"<b>" + Number(i) + u":</b>  Empleado " + Number(1000 + i) +
                      u" sin insignia asignada");
  return entries;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class ErrorReportPdf : public ::testing::Test {
 protected:
  rtl::testing::FixedClock clock_{rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0)};
  ScratchFolder folder_;
  ErrorReport r_;
  fs::path pdf_ = folder_ / "errores.pdf";

  void Render(std::vector<String> client, std::vector<String> server = {}) {
    r_.clientLog = MakeLog(client);
    r_.serverLog = MakeLog(server, data::ftMemo);
    r_.Bind();
    ASSERT_TRUE(r_.report.PrepareReport());
    ExportPdf(r_.report, pdf_);
  }
};

TEST_F(ErrorReportPdf, PrintsHeaderFooterAndBothLists) {
  Render({u"<b>15:</b>  Primer error del cliente", u"<b>16:</b>  Segundo error"},
         {u"<b>20:</b>  Error del servidor"});
  const std::string text = PdfText(pdf_);
  for (const char* expected :
       {"Tarvex Ltda", "NIT: 900123456", "Reporte Errores", "Liquidación de insignias", "Página: 1",
        "Fecha: 05/03/2024", "Hora: 14:07:09", "15: Primer error del cliente", "16: Segundo error",
        "20: Error del servidor", "Tarvex: ZInsCalc", "Usuario: ADMIN"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The client-side list prints first, then the server's rows.
  EXPECT_LT(text.find("16: Segundo"), text.find("20: Error"));
  EXPECT_EQ(PdfPages(pdf_), 1);
  EXPECT_EQ(r_.report.PagesCount(), 1);
}

TEST_F(ErrorReportPdf, TitleSitsAt40By12Millimetres) {
  Render({u"x"});
  const auto words = PdfWords(pdf_);
  const Word* title = FindWord(words, "Reporte");
  ASSERT_NE(title, nullptr);
  // Margin 10 mm plus the object's place, plus the text's own inset of a fraction of a millimetre.
  EXPECT_NEAR(title->xMin / kPointsPerMm, 10 + 40 + 0.5, 0.5);
  EXPECT_NEAR(title->yMin / kPointsPerMm, 10 + 12 + 0.3, 0.5);
  const Word* nit = FindWord(words, "NIT:");
  ASSERT_NE(nit, nullptr);
  EXPECT_NEAR(nit->xMin / kPointsPerMm, 10 + 110 + 0.5, 0.5);
}

TEST_F(ErrorReportPdf, LongLogFillsPagesOfFortySixRows) {
  // 279.4 mm less two margins of 10, the 25 mm header and the 4 mm footer leaves 230.4 mm:
  // 46 rows of 5 mm a page, so 600 rows take 13 full pages and 2 rows of a 14th.
  Render(Entries(600));
  EXPECT_EQ(r_.report.PagesCount(), 14);
  EXPECT_EQ(PdfPages(pdf_), 14);
  const auto words = PdfWords(pdf_);
  EXPECT_NE(FindWord(words, "46:", 1), nullptr);
  EXPECT_NE(FindWord(words, "47:", 2), nullptr);
  EXPECT_NE(FindWord(words, "599:", 14), nullptr);
  EXPECT_NE(FindWord(words, "600:", 14), nullptr);
  const std::string text = PdfText(pdf_);
  EXPECT_EQ(Count(text, "Página:"), 14u);
  EXPECT_NE(text.find("Página: 14"), std::string::npos);
  EXPECT_EQ(Count(text, "Usuario: ADMIN"), 14u);
}

TEST_F(ErrorReportPdf, RowTallerThanAPageSplitsBetweenLines) {
  String tall = u"<b>7:</b>  Detalle";
  for (int i = 1; i <= 150; ++i) tall += u"<br>Línea " + Number(i);
  // The server's log is a memo: the client list keeps 1024 characters of an entry.
  Render({u"antes"}, {tall, u"después"});
  ASSERT_GE(r_.report.PagesCount(), 3);
  EXPECT_EQ(PdfPages(pdf_), r_.report.PagesCount());

  const std::string text = PdfText(pdf_);
  std::size_t last = text.find("7: Detalle");
  ASSERT_NE(last, std::string::npos);
  for (int i = 1; i <= 150; ++i) {
    const std::string line = "Línea " + std::to_string(i) + "\n";
    EXPECT_EQ(Count(text, line), 1u) << line;  // drawn once: no hidden copy on another page
    const std::size_t at = text.find(line);
    EXPECT_GT(at, last) << line;
    last = at;
  }
  EXPECT_GT(text.find("después"), last);
  // Every line lies whole between the header and the footer of its page.
  for (const Word& w : PdfWords(pdf_)) {
    if (w.text != "Línea") continue;
    EXPECT_GE(w.yMin / kPointsPerMm, 10 + 25 - 0.1);
    EXPECT_LE(w.yMax / kPointsPerMm, 279.4 - 10 - 4 + 0.1);
  }
}

TEST_F(ErrorReportPdf, OddRowsHaveTheGreyBackground) {
  Render({u"<b>1:</b>  uno", u"<b>2:</b>  dos", u"<b>3:</b>  tres"}, {u"<b>4:</b>  cuatro"});
  const auto words = PdfWords(pdf_);
  const Rgb grey{233, 233, 233}, white{255, 255, 255};
  const std::pair<const char*, Rgb> rows[] = {
      {"uno", grey}, {"dos", white}, {"tres", grey}, {"cuatro", grey}};
  for (const auto& [word, colour] : rows) {
    const Word* w = FindWord(words, word);
    ASSERT_NE(w, nullptr) << word;
    // Right of the text, at the row's middle; the server's rows count their lines anew.
    EXPECT_EQ(PdfPixel(pdf_, 1, (10 + 190) * kPointsPerMm, (w->yMin + w->yMax) / 2), colour) << word;
  }
}

TEST_F(ErrorReportPdf, StrayMarkupPrintsAsTextInItsOwnRow) {
  Render({u"uno", u"a < 0 & b", u"<span foreground=\"red\">rojo</span>", u"Fin de línea<br", u"tres"});
  const auto lines = Lines(PdfRawText(pdf_));
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    const auto first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    const std::string body = line.substr(first);
    for (const char* expected :
         {"uno", "a < 0 & b", "<span foreground=\"red\">rojo</span>", "Fin de línea<br", "tres"})
      if (body == expected) rows.push_back(body);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"uno", "a < 0 & b", "<span foreground=\"red\">rojo</span>",
                                            "Fin de línea<br", "tres"}));
}

TEST_F(ErrorReportPdf, EmptyClientListPrintsNoLine) {
  Render({}, {u"<b>20:</b>  Error del servidor", u"<b>21:</b>  Otro"});
  EXPECT_EQ(Lines(rtl::ToUtf8(r_.report.PageText(0))),
            (std::vector<std::string>{"Tarvex Ltda", "NIT: 900123456 Página: 1",
                                      "Reporte Errores Fecha: 05/03/2024",
                                      "Liquidación de insignias Hora: 14:07:09", "20:  Error del servidor",
                                      "21:  Otro", "Tarvex: ZInsCalc Usuario: ADMIN"}));
  // The server's first row starts right under the header.
  const auto words = PdfWords(pdf_);
  const Word* first = FindWord(words, "20:");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->yMin / kPointsPerMm, 10 + 25 + 0.3, 0.5);
}

TEST_F(ErrorReportPdf, LongCompanyNamePushesTheLinesBelowIt) {
  r_.company = MakeCompany(
      u"Compañía de Servicios Temporales y Asesorías Empresariales del Valle del Cauca "
      u"Sociedad por Acciones Simplificada de Colombia",
      u"900123456");
  Render({u"<b>1:</b>  uno"});
  const auto words = PdfWords(pdf_);
  const Word* name = FindWord(words, "Colombia");  // the name's last line
  const Word* nit = FindWord(words, "NIT:");
  const Word* title = FindWord(words, "Reporte");
  const Word* definition = FindWord(words, "Liquidación");
  const Word* row = FindWord(words, "uno");
  ASSERT_TRUE(name && nit && title && definition && row);
  EXPECT_GT(name->yMax, (10 + 3 + 5) * kPointsPerMm);  // the name grew past its 5 mm
  EXPECT_GE(nit->yMin, name->yMax - 0.5);
  EXPECT_GE(title->yMin, nit->yMax - 0.5);
  EXPECT_GE(definition->yMin, title->yMax - 0.5);
  EXPECT_GE(row->yMin, definition->yMax);
  // The page number block does not move.
  const Word* page = FindWord(words, "Página:");
  ASSERT_NE(page, nullptr);
  EXPECT_LT(page->yMin / kPointsPerMm, 10 + 12);
}

// A 16 x 8 bitmap, red on the left half and blue on the right.
std::string TwoColourBmp() {
  std::string bmp("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x10\0\0\0\x08\0\0\0\x01\0\x18\0", 30);
  bmp += std::string(24, '\0');
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 16; ++x)
      bmp += x < 8 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\x00\x00", 3);
  return bmp;
}

TEST_F(ErrorReportPdf, LogoPrintsOncePerDocument) {
  r_.company = MakeCompany(u"Tarvex Ltda", u"900123456", TwoColourBmp());
  Render(Entries(60));
  ASSERT_EQ(r_.report.PagesCount(), 2);
  // Every page's header shows the one image object the file holds.
  const auto images = Lines(RunCommand("pdfimages -list " + Quote(pdf_)));
  ASSERT_EQ(images.size(), 4u);  // two lines of heading, one line per page
  const auto objectOf = [](const std::string& line) {
    std::istringstream in(line);
    std::string field;
    for (int i = 0; i < 11; ++i) in >> field;  // page num type width height color comp bpc enc interp object
    return field;
  };
  EXPECT_EQ(objectOf(images[2]), objectOf(images[3]));
  // The 40 x 25 mm box holds the 2:1 picture centred: 40 x 20 mm, from 2.5 mm down.
  const double top = (10 + 2.5) * kPointsPerMm, middle = (10 + 12.5) * kPointsPerMm;
  EXPECT_EQ(PdfPixel(pdf_, 1, (10 + 10) * kPointsPerMm, middle), (Rgb{255, 0, 0}));
  EXPECT_EQ(PdfPixel(pdf_, 1, (10 + 30) * kPointsPerMm, middle), (Rgb{0, 0, 255}));
  EXPECT_EQ(PdfPixel(pdf_, 1, (10 + 10) * kPointsPerMm, top - 2 * kPointsPerMm), (Rgb{255, 255, 255}));
}

TEST_F(ErrorReportPdf, UnreadableLogoLeavesItsPlaceEmpty) {
  r_.company = MakeCompany(u"Tarvex Ltda", u"900123456", "GIF89a not really");
  Render({u"x"});
  EXPECT_EQ(Lines(RunCommand("pdfimages -list " + Quote(pdf_))).size(), 2u);
  EXPECT_NE(PdfText(pdf_).find("Tarvex Ltda"), std::string::npos);
}

}  // namespace
}  // namespace report::test
