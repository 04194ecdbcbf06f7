// The error report's layout rendered to PDF and read back with poppler's tools.
#include <cairo.h>

#include "platform/rtl/datetime.h"
#include "report/report_fixture.h"
#include "rtl/fixed_clock.h"

namespace report::test {
namespace {

using rtl::String;

std::vector<String> Entries(int count) {
  std::vector<String> entries;
  for (int i = 1; i <= count; ++i)
    entries.push_back(u"<b>" + rtl::FromUtf8(std::to_string(i)) + u":</b>  Empleado " +
                      rtl::FromUtf8(std::to_string(1000 + i)) + u" sin insignia asignada");
  return entries;
}

TEST(ErrorReportPdf, PrintsHeaderFooterAndBothLists) {
  rtl::testing::FixedClock clock(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0));
  ScratchFolder folder;
  ErrorReport r;
  r.clientLog = MakeLog({u"<b>15:</b>  Primer error del cliente", u"<b>16:</b>  Segundo error"});
  r.serverLog = MakeLog({u"<b>20:</b>  Error del servidor"}, data::ftMemo);
  r.Bind();
  ASSERT_TRUE(r.report.PrepareReport());
  ExportPdf(r.report, folder / "r.pdf");

  const std::string text = PdfText(folder / "r.pdf");
  for (const char* expected :
       {"Tarvex Ltda", "NIT: 900123456", "Reporte Errores", "Liquidación de insignias", "Página: 1",
        "Fecha: 05/03/2024", "Hora: 14:07:09", "15: Primer error del cliente", "16: Segundo error",
        "20: Error del servidor", "Tarvex: ZInsCalc", "Usuario: ADMIN"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // The client-side list prints first, then the server's rows.
  EXPECT_LT(text.find("16: Segundo"), text.find("20: Error"));
  EXPECT_EQ(PdfPages(folder / "r.pdf"), 1);
}

}  // namespace
}  // namespace report::test
