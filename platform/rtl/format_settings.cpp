/*
 * Supplies the locale records that formatting and parsing read: a fixed English one by value, and
 * one shared, changeable record by reference.
 */
#include "platform/rtl/format_settings.h"

namespace rtl {

TFormatSettings TFormatSettings::Invariant() {
  // Starts from the Spanish defaults, so fields not assigned below keep them, such as
  // ShortDateFormat with "dd/mm/yyyy".
  TFormatSettings s;
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  s.LongDateFormat = u"dddd, d mmmm yyyy";
  s.TimeAMString = u"AM";
  s.TimePMString = u"PM";
  s.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                       u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  s.LongMonthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                      u"July",    u"August",   u"September", u"October", u"November", u"December"};
  s.ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  s.LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  return s;
}

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

}  // namespace rtl
