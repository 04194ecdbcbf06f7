// The tag reading of report texts, on any message read as UTF-8 and as raw UTF-16: the markup
// it gives must be accepted by pango and read back as exactly the plain text of the export.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/report/markup_check.h"
#include "platform/report/tagged_text.h"
#include "platform/rtl/utf.h"

namespace {

void Check(rtl::StringView text) {
  const std::string markup = report::TaggedTextToMarkup(text);
  std::string pangoText;
  if (!report::PangoAcceptsMarkup(markup, &pangoText)) {
    std::fprintf(stderr, "pango refused the markup: %s\n", markup.c_str());
    std::abort();
  }
  if (pangoText != rtl::ToUtf8(report::TaggedTextToPlainText(text))) {
    std::fprintf(stderr, "pango read another text from: %s\n", markup.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(rtl::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
  rtl::String units;
  for (std::size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  Check(units);
  return 0;
}
