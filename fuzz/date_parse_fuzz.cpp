// Date and time parsing of arbitrary text, read as UTF-8 and as raw UTF-16, and date-time
// formatting with an arbitrary pattern and value: none of it may crash or hang.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/rtl/datetime_format.h"
#include "platform/rtl/datetime_parse.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {

void Parse(rtl::StringView text, const rtl::TFormatSettings& fs) {
  rtl::TDateTime out = 0;
  try {
    (void)rtl::StrToDate(text, fs);
  } catch (const rtl::EConvertError&) {
  }
  (void)rtl::TryStrToDateTime(text, out, fs);
  (void)rtl::TryStrToTime(text, out, fs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const rtl::TFormatSettings spanish;
  static const rtl::TFormatSettings invariant = rtl::TFormatSettings::Invariant();
  static const rtl::TFormatSettings yearFirst = [] {
    rtl::TFormatSettings fs = rtl::TFormatSettings::Invariant();
    fs.ShortDateFormat = u"yyyy-mm-dd";
    fs.DateSeparator = u'-';
    return fs;
  }();

  const rtl::String utf8Text = rtl::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  rtl::String utf16Text(size / 2, u'\0');
  std::memcpy(utf16Text.data(), data, utf16Text.size() * 2);

  for (const rtl::TFormatSettings* fs : {&spanish, &invariant, &yearFirst}) {
    Parse(utf8Text, *fs);
    Parse(utf16Text, *fs);
  }

  // The first eight bytes, when there are enough, are the value; any bit pattern goes.
  double value = 45356.588299;
  if (size >= sizeof value) std::memcpy(&value, data, sizeof value);
  (void)rtl::FormatDateTime(utf8Text, value, spanish);
  (void)rtl::FormatDateTime(utf16Text, value, invariant);
  return 0;
}
