#pragma once
// Locale settings read by every formatting and parsing routine. Each routine takes a
// settings record; the overload without one reads the process-wide copy, which starts
// with the suite's Spanish defaults.
#include <array>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

struct PLATFORM_API TFormatSettings {
  Char DecimalSeparator = u',';
  Char ThousandSeparator = u'.';
  Char DateSeparator = u'/';
  Char TimeSeparator = u':';
  String ShortDateFormat = u"dd/mm/yyyy";
  String LongDateFormat = u"dddd, d' de 'mmmm' de 'yyyy";
  String ShortTimeFormat = u"hh:nn";
  String LongTimeFormat = u"hh:nn:ss";
  String TimeAMString = u"a.m.";
  String TimePMString = u"p.m.";
  Word TwoDigitYearCenturyWindow = 50;
  std::array<String, 12> ShortMonthNames{u"ene", u"feb", u"mar", u"abr", u"may", u"jun",
                                         u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"};
  std::array<String, 12> LongMonthNames{u"enero",      u"febrero", u"marzo",     u"abril",
                                        u"mayo",       u"junio",   u"julio",     u"agosto",
                                        u"septiembre", u"octubre", u"noviembre", u"diciembre"};
  // Index 0 is Sunday, as the platform numbers days.
  std::array<String, 7> ShortDayNames{u"dom", u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb"};
  std::array<String, 7> LongDayNames{u"domingo", u"lunes",   u"martes", u"miércoles",
                                     u"jueves",  u"viernes", u"sábado"};

  // Settings of the reference examples (point decimal, English names); handy in tests.
  static TFormatSettings Invariant();
};

// The process-wide settings. Changed only on the UI thread, at start-up or in tests.
PLATFORM_API TFormatSettings& FormatSettings();

}  // namespace rtl
