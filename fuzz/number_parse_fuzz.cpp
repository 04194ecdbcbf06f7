// Integer, float and currency parsing of arbitrary text, read as UTF-8 and as raw UTF-16, with
// Spanish and invariant settings: none of it may crash, and the raising, Try and Def forms must
// agree. What parses as an integer or a currency reads back to the same value from its own text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/utf.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameFloat(rtl::Extended a, rtl::Extended b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void Integers(rtl::StringView text) {
  rtl::Int64 wide = 0;
  const bool wideOk = rtl::TryStrToInt64(text, wide);
  try {
    Check(rtl::StrToInt64(text) == wide && wideOk);
  } catch (const rtl::EConvertError&) {
    Check(!wideOk);
  }
  Check(rtl::StrToInt64Def(text, 7) == (wideOk ? wide : 7));
  if (wideOk) Check(rtl::StrToInt64(rtl::IntToStr(wide)) == wide);

  rtl::Integer narrow = 0;
  const bool narrowOk = rtl::TryStrToInt(text, narrow);
  // An Integer is an Int64 that fits; hexadecimal text is a bit pattern of the type's width, so
  // "$FFFFFFFF" is -1 as an Integer and 4294967295 as an Int64: the low 32 bits agree.
  if (narrowOk) Check(wideOk && static_cast<rtl::Integer>(static_cast<std::uint32_t>(wide)) == narrow);
  try {
    Check(rtl::StrToInt(text) == narrow && narrowOk);
  } catch (const rtl::EConvertError&) {
    Check(!narrowOk);
  }
  Check(rtl::StrToIntDef(text, 7) == (narrowOk ? narrow : 7));
}

void Floats(rtl::StringView text, const rtl::TFormatSettings& fs) {
  rtl::Extended value = 0;
  const bool ok = rtl::TryStrToFloat(text, value, fs);
  try {
    Check(SameFloat(rtl::StrToFloat(text, fs), value) && ok);
  } catch (const rtl::EConvertError&) {
    Check(!ok);
  }
  Check(SameFloat(rtl::StrToFloatDef(text, 7, fs), ok ? value : 7));
  if (ok) (void)rtl::FloatToStr(value, fs);

  rtl::Currency money{};
  const bool moneyOk = rtl::TryStrToCurr(text, money, fs);
  try {
    Check(rtl::StrToCurr(text, fs).scaled == money.scaled && moneyOk);
  } catch (const rtl::EConvertError&) {
    Check(!moneyOk);
  }
  if (moneyOk) {
    rtl::Currency back{};
    Check(rtl::TryStrToCurr(rtl::CurrToStr(money, fs), back, fs) && back.scaled == money.scaled);
  }
}

void All(rtl::StringView text) {
  static const rtl::TFormatSettings spanish;
  static const rtl::TFormatSettings invariant = rtl::TFormatSettings::Invariant();
  Integers(text);
  Floats(text, spanish);
  Floats(text, invariant);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  All(rtl::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
  rtl::String utf16Text(size / 2, u'\0');
  std::memcpy(utf16Text.data(), data, utf16Text.size() * 2);
  All(utf16Text);
  return 0;
}
