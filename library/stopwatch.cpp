// Stopwatches, time-of-day sums and the elapsed-time text of TDtmGnLibre.
#include <cmath>
#include <cstdint>

#include "library/UGnLibre.h"
#include "library/option_letter.h"
#include "library/platform_math.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numbers.h"

using rtl::Char;
using rtl::Int64;
using rtl::SmallInt;
using rtl::String;
using rtl::TDateTime;
using rtl::Word;

std::array<TDateTime, 5> gDtCronometros{};

namespace {

TDateTime& StopwatchSlot(rtl::Byte number) {
  if (number < 1 || number > gDtCronometros.size()) {
    throw rtl::Exception(u"Número de cronómetro inválido para la función Cronometro: " +
                         rtl::IntToStr(number) + u" (válidos de 1 a 5)");
  }
  return gDtCronometros[number - 1];
}

// Division rounding toward minus infinity, so that a borrow leaves a component in range.
int FloorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void AppendDecimal(Char*& out, Int64 v) {
  if (v < 0) *out++ = u'-';
  // Magnitude as unsigned so that the most negative value is safe too.
  std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  Char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<Char>(u'0' + m % 10);
    m /= 10;
  } while (m != 0);
  while (n > 0) *out++ = digits[--n];
}

}  // namespace

TDateTime TDtmGnLibre::Cronometro(rtl::Byte pByCronometro, Char pChAccion) {
  TDateTime& slot = StopwatchSlot(pByCronometro);
  switch (pChAccion) {
    case u'I':
      slot = rtl::Now();
      return slot;
    case u'R':
      return rtl::Now() - slot;
    default:
      throw rtl::Exception(u"Accion inválida para la función Cronometro");
  }
}

void TDtmGnLibre::IniciarCronometro(rtl::Byte pByCronometro) { Cronometro(pByCronometro, u'I'); }

TDateTime TDtmGnLibre::GetTiempoCronometro(rtl::Byte pByCronometro) {
  return Cronometro(pByCronometro, u'R');
}

TDateTime TDtmGnLibre::SumaATiempo(SmallInt pSmCantidad, Char pChUnidad, TDateTime pTDTiempo) const {
  Word h, n, s, ms;
  rtl::DecodeTime(pTDTiempo, h, n, s, ms);
  int hour = h, minute = n, second = s, milli = ms;
  switch (library_options::UpCase(pChUnidad)) {
    case u'H':
      hour += pSmCantidad;
      break;
    case u'M':
      minute += pSmCantidad;
      break;
    case u'S':
      second += pSmCantidad;
      break;
    case u'L':
      milli += pSmCantidad;
      break;
    default:
      break;
  }
  // Carry upward into the next component (and borrow from it for a negative amount); the hour
  // is not reduced, so a time past the day's end stays out of range.
  second += FloorDiv(milli, 1000);
  milli -= 1000 * FloorDiv(milli, 1000);
  minute += FloorDiv(second, 60);
  second -= 60 * FloorDiv(second, 60);
  hour += FloorDiv(minute, 60);
  minute -= 60 * FloorDiv(minute, 60);
  // A negative hour wraps to a large Word, which EncodeTime rejects as it rejects 24 and later.
  return rtl::EncodeTime(static_cast<Word>(hour), static_cast<Word>(minute), static_cast<Word>(second),
                         static_cast<Word>(milli));
}

String TDtmGnLibre::TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina) const {
  constexpr Int64 kMsPerDay = 86400000, kMsPerHour = 3600000, kMsPerMinute = 60000;
  const rtl::Extended span = static_cast<rtl::Extended>(pDtHorFina) - static_cast<rtl::Extended>(pDtHorInic);
  // The nearest millisecond: a span of whole seconds, times 86400000, often lands a hair
  // below its count, and truncating that would show a second less than the run lasted.
  Int64 rest = library_math::Trunc(std::round(span * kMsPerDay));
  const Int64 days = rest / kMsPerDay;
  rest -= days * kMsPerDay;
  const Int64 hours = rest / kMsPerHour;
  rest -= hours * kMsPerHour;
  const Int64 minutes = rest / kMsPerMinute;
  rest -= minutes * kMsPerMinute;
  const Int64 seconds = rest / 1000;

  Char text[96];
  Char* out = text;
  const auto part = [&out](Int64 value, Char unit, Char end) {
    AppendDecimal(out, value);
    *out++ = unit;
    *out++ = end;
  };
  part(days, u'D', u':');
  part(hours, u'H', u':');
  part(minutes, u'M', u':');
  part(seconds, u'S', u'.');
  return String(text, out);
}
