// Calendar arithmetic of the general library: leap years, commercial adjustments, date sums,
// day counts in both calendars, month boundaries, date tests, formatting and month names.
#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace {

using rtl::EncodeDate;
using rtl::EncodeTime;
using rtl::TDateTime;

struct Ymd {
  rtl::Word y, m, d;
};

// Gives day/month/year without leading zeros and drops the time of day; it serves only the failure
// messages.
std::string Show(TDateTime dt) {
  rtl::Word y, m, d;
  rtl::DecodeDate(dt, y, m, d);
  return std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y);
}

// The test framework builds a new fixture for each test, so nothing a test does to lib reaches the
// next one.
class Calendar : public ::testing::Test {
 protected:
  TDtmGnLibre lib;
};

// Divisibility by four alone decides: 1900 = 4 * 475 and 2100 = 4 * 525 count as leap, although
// the Gregorian calendar makes both common years.
TEST_F(Calendar, EsBisiestoCountsEveryFourthYearWithoutCenturyRule) {
  EXPECT_TRUE(lib.EsBisiesto(2012));
  EXPECT_TRUE(lib.EsBisiesto(2000));
  EXPECT_FALSE(lib.EsBisiesto(2013));
  EXPECT_TRUE(lib.EsBisiesto(2100));
  EXPECT_TRUE(lib.EsBisiesto(1900));
}

// The end adjustment turns day 31 and the last day of February into 30, while the start adjustment
// changes only day 31. So 28 February becomes 30 in 2013 but stays 28 in 2012, where the 29th is
// the last day.
TEST_F(Calendar, CommercialEndAndStartAdjustments) {
  struct Case {
    Ymd in;
    rtl::Word fin, inic;  // day after ValidarLimFecCalCom, after ValidarLimFecCalComInic
  } cases[] = {
      {{2013, 2, 28}, 30, 28}, {{2013, 2, 27}, 27, 27}, {{2012, 2, 29}, 30, 29},  {{2012, 2, 28}, 28, 28},
      {{2100, 2, 29}, 30, 29},  // 2100 counts as leap here
      {{2013, 1, 31}, 30, 30}, {{2013, 4, 30}, 30, 30}, {{2013, 12, 31}, 30, 30}, {{2013, 3, 15}, 15, 15},
  };
  for (const auto& c : cases) {
    // Both methods change their arguments in place, so each gets its own copy and c.in stays as
    // the reference for the year and month checks.
    Ymd a = c.in, b = c.in;
    lib.ValidarLimFecCalCom(a.y, a.m, a.d);
    lib.ValidarLimFecCalComInic(b.y, b.m, b.d);
    SCOPED_TRACE(std::to_string(c.in.d) + "/" + std::to_string(c.in.m) + "/" + std::to_string(c.in.y));
    EXPECT_EQ(a.d, c.fin);
    EXPECT_EQ(b.d, c.inic);
    EXPECT_EQ(a.y, c.in.y);
    EXPECT_EQ(a.m, c.in.m);
    EXPECT_EQ(b.y, c.in.y);
    EXPECT_EQ(b.m, c.in.m);
  }
}

// Months run on past both ends of the year: 0 is December of the year before, -12 is December two
// years before and -13 the November before that. Month 25 of 2013 is January 2015. A day past the
// end of a shorter month is pulled back to its last day.
TEST_F(Calendar, EncodeDateCMovesMonthsIntoYearsAndClampsDays) {
  struct Case {
    rtl::SmallInt y, m, d;
    Ymd want;
  } cases[] = {
      {2013, 2, 31, {2013, 2, 28}},   {2012, 2, 30, {2012, 2, 29}},  {2013, 4, 31, {2013, 4, 30}},
      {2013, 13, 5, {2014, 1, 5}},    {2013, 25, 1, {2015, 1, 1}},   {2013, 0, 15, {2012, 12, 15}},
      {2013, -1, 10, {2012, 11, 10}}, {2013, -13, 1, {2011, 11, 1}}, {2013, -12, 1, {2011, 12, 1}},
      {2013, 12, 31, {2013, 12, 31}}, {2013, 24, 1, {2014, 12, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "," + std::to_string(c.m) + "," + std::to_string(c.d));
    EXPECT_EQ(lib.EncodeDateC(c.y, c.m, c.d), EncodeDate(c.want.y, c.want.m, c.want.d));
  }
}

// Clamping does not save every date. 30 February 2100 is pulled back to the 29th, which the
// platform refuses because it applies the century rule. Day 32 is refused in May even though 31
// April is accepted as the 30th, and days below 1 are not raised.
TEST_F(Calendar, EncodeDateCPassesImpossibleDatesToThePlatform) {
  EXPECT_THROW(lib.EncodeDateC(2100, 2, 30), rtl::EConvertError);  // leap by EsBisiesto only
  EXPECT_THROW(lib.EncodeDateC(2013, 5, 0), rtl::EConvertError);
  EXPECT_THROW(lib.EncodeDateC(2013, 5, 32), rtl::EConvertError);
  EXPECT_THROW(lib.EncodeDateC(0, 5, 1), rtl::EConvertError);
  // EXPECT_THROW cannot look at the message, so this case catches the exception itself; FAIL
  // leaves the test if nothing is thrown.
  try {
    lib.EncodeDateC(2013, 5, -1);
    FAIL() << "no error";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), u"Invalid argument to date encode");
  }
}

// The table shows months (m, M), years (A, y), weeks (s) and days (d, D). Month and year sums go
// through the clamped date and lose the time of day, while day and week sums keep it. The extra
// day is added last: 31 January plus one month is 28 February, and one more day makes 1 March.
TEST_F(Calendar, SumaAFechaUnits) {
  const TDateTime morning = EncodeTime(8, 30, 0, 0);
  struct Case {
    rtl::SmallInt amount;
    rtl::Char unit;
    TDateTime date;
    bool extraDay;
    TDateTime want;
  } cases[] = {
      {1, u'm', EncodeDate(2013, 1, 31), false, EncodeDate(2013, 2, 28)},
      {1, u'M', EncodeDate(2012, 1, 31), false, EncodeDate(2012, 2, 29)},
      {-1, u'A', EncodeDate(2012, 2, 29), false, EncodeDate(2011, 2, 28)},
      {-1, u'y', EncodeDate(2012, 2, 29) + morning, false, EncodeDate(2011, 2, 28)},
      {1, u'M', EncodeDate(2013, 1, 31), true, EncodeDate(2013, 3, 1)},
      {2, u's', EncodeDate(2013, 1, 1) + morning, false, EncodeDate(2013, 1, 15) + morning},
      {1, u'M', EncodeDate(2013, 1, 15) + morning, false, EncodeDate(2013, 2, 15)},
      {-14, u'M', EncodeDate(2013, 1, 15), false, EncodeDate(2011, 11, 15)},
      {0, u'D', EncodeDate(2013, 6, 5) + morning, true, EncodeDate(2013, 6, 6) + morning},
      {-10, u'd', EncodeDate(2013, 3, 5), false, EncodeDate(2013, 2, 23)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " " + char(c.unit) + " " + Show(c.date));
    EXPECT_EQ(lib.SumaAFecha(c.amount, c.unit, c.date, c.extraDay), c.want);
  }
}

TEST_F(Calendar, SumaAFechaRejectsUnknownUnit) {
  // The last unit is an accented A, which must not pass for the A of years.
  for (rtl::Char unit : {u'X', u'h', u' ', u'\u00c1'}) {
    for (bool commercial : {false, true}) {
      try {
        if (commercial) {
          lib.SumaAFechaComerc(1, unit, EncodeDate(2013, 1, 1), false, u'C');
        } else {
          lib.SumaAFecha(1, unit, EncodeDate(2013, 1, 1), false);
        }
        FAIL() << "no error for unit " << int(unit);
      } catch (const rtl::EConvertError&) {
        FAIL() << "a conversion error instead of the library's own";
      } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), u"Unidad de Tiempo inválida para la función SumaAFecha");
      }
    }
  }
}

TEST_F(Calendar, SumaAFechaYearOverflowReachesThePlatform) {
  // 16-bit year sum: 2013 + 32000 wraps below zero and is no date.
  EXPECT_THROW(lib.SumaAFecha(32000, u'A', EncodeDate(2013, 1, 1), false), rtl::EConvertError);
}

// Only an upper-case C selects the commercial calendar; c gives the same result as A. For day sums
// the plain result is found first, then one day is added for each 31st on the way: 1 January + 30
// is 31 January, which is itself a 31st, so the answer is 1 February. With 88 days the plain
// result is 30 March, one 31st was passed, and the answer is 31 March. The month case gains no
// such day.
TEST_F(Calendar, SumaAFechaComercSkipsThe31stsInTheCommercialCalendar) {
  struct Case {
    rtl::SmallInt amount;
    rtl::Char unit;
    TDateTime date;
    bool extraDay;
    rtl::Char calendar;
    TDateTime want;
  } cases[] = {
      {30, u'D', EncodeDate(2013, 1, 1), false, u'C', EncodeDate(2013, 2, 1)},
      {30, u'D', EncodeDate(2013, 1, 1), false, u'A', EncodeDate(2013, 1, 31)},
      {30, u'd', EncodeDate(2013, 1, 1), false, u'c', EncodeDate(2013, 1, 31)},
      {-5, u'D', EncodeDate(2013, 1, 10), false, u'C', EncodeDate(2013, 1, 5)},
      // The walk starts at the adjusted base and both ends count: 31 Jan itself adds a day.
      {1, u'D', EncodeDate(2013, 1, 30), true, u'C', EncodeDate(2013, 2, 2)},
      {0, u'D', EncodeDate(2013, 1, 31), false, u'C', EncodeDate(2013, 2, 1)},
      // The days added for the 31sts are not walked again: landing on 31 Mar adds nothing more.
      {88, u'D', EncodeDate(2013, 1, 1), false, u'C', EncodeDate(2013, 3, 31)},
      {1, u'M', EncodeDate(2013, 1, 31), false, u'C', EncodeDate(2013, 2, 28)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " " + char(c.unit) + " " + Show(c.date) + " " + char(c.calendar));
    // The streamed part is evaluated only when the comparison fails, so the second call costs
    // nothing on success.
    EXPECT_EQ(lib.SumaAFechaComerc(c.amount, c.unit, c.date, c.extraDay, c.calendar), c.want)
        << Show(lib.SumaAFechaComerc(c.amount, c.unit, c.date, c.extraDay, c.calendar));
  }
}

TEST_F(Calendar, SumaAFechaComercKeepsTheTimeOfDay) {
  const TDateTime t = EncodeTime(17, 45, 0, 0);
  EXPECT_EQ(lib.SumaAFechaComerc(30, u'D', EncodeDate(2013, 1, 1) + t, false, u'C'),
            EncodeDate(2013, 2, 1) + t);
}

// Both ends count, so 1 to 31 January is 31 actual days. The commercial count takes 30 days a
// month: 15 February to 14 March is 30 + 14 - 15 + 1 = 30. With the dates reversed, DiasEntre
// still gives 31 actual days, but DiasEntreConsol gives -30 + 1 = -29. The two commercial counts
// part only in the rows from the last day of February to 27 February of the next year.
TEST_F(Calendar, DayCountsInBothCalendars) {
  struct Case {
    Ymd from, to;
    rtl::SmallInt actual, actualConsol, commercial, commercialConsol;
  } cases[] = {
      {{2013, 1, 1}, {2013, 1, 31}, 31, 31, 30, 30},      {{2013, 2, 1}, {2013, 2, 28}, 28, 28, 30, 30},
      {{2012, 2, 1}, {2012, 2, 28}, 28, 28, 28, 28},      {{2013, 1, 1}, {2013, 12, 31}, 365, 365, 360, 360},
      {{2013, 2, 15}, {2013, 3, 14}, 28, 28, 30, 30},     {{2013, 2, 28}, {2013, 3, 31}, 32, 32, 33, 33},
      {{2013, 1, 31}, {2013, 2, 28}, 29, 29, 31, 31},     {{2013, 2, 28}, {2014, 2, 27}, 365, 365, 360, 362},
      {{2012, 2, 29}, {2013, 2, 27}, 365, 365, 360, 361}, {{2013, 1, 31}, {2013, 1, 1}, 31, -29, -28, -28},
  };
  for (const auto& c : cases) {
    const TDateTime a = EncodeDate(c.from.y, c.from.m, c.from.d);
    const TDateTime b = EncodeDate(c.to.y, c.to.m, c.to.d);
    SCOPED_TRACE(Show(a) + " - " + Show(b));
    EXPECT_EQ(lib.DiasEntre(a, b, u"A"), c.actual);
    EXPECT_EQ(lib.DiasEntreConsol(a, b, u"A"), c.actualConsol);
    EXPECT_EQ(lib.DiasEntre(a, b, u"C"), c.commercial);
    EXPECT_EQ(lib.DiasEntreConsol(a, b, u"C"), c.commercialConsol);
  }
}

// An unknown or empty selector raises no error but counts 0 days, so a lower-case letter is easily
// taken for an empty span. Text after the first character is ignored.
TEST_F(Calendar, DayCountSelectorIsTheFirstCharacterCaseSensitive) {
  const TDateTime a = EncodeDate(2013, 1, 1), b = EncodeDate(2013, 1, 31);
  for (const rtl::String sel : {u"c", u"a", u"X", u""}) {
    EXPECT_EQ(lib.DiasEntre(a, b, sel), 0);
    EXPECT_EQ(lib.DiasEntreConsol(a, b, sel), 0);
  }
  EXPECT_EQ(lib.DiasEntre(a, b, u"Actual"), 31);
  EXPECT_EQ(lib.DiasEntre(a, b, u"Comercial"), 30);
}

TEST_F(Calendar, ActualCountDropsTheFractionOfTheSpan) {
  const TDateTime a = EncodeDate(2013, 1, 1) + EncodeTime(18, 0, 0, 0);
  const TDateTime b = EncodeDate(2013, 1, 3) + EncodeTime(6, 0, 0, 0);  // 1.5 days later
  EXPECT_EQ(lib.DiasEntre(a, b, u"A"), 2);
  EXPECT_EQ(lib.DiasEntre(b, a, u"A"), 2);
  EXPECT_EQ(lib.DiasEntreConsol(a, b, u"A"), 2);  // trunc(2.5)
  EXPECT_EQ(lib.DiasEntreConsol(b, a, u"A"), 0);  // trunc(-0.5)
}

TEST_F(Calendar, CommercialCountWrapsAs16Bits) {
  // 100 commercial years: 36000 days do not fit a SmallInt.
  EXPECT_EQ(lib.DiasEntre(EncodeDate(1900, 1, 1), EncodeDate(1999, 12, 30), u"C"), rtl::SmallInt(36000));
}

// The noon inputs show that each boundary comes back at midnight, and that the time does not
// disturb the year, month and day parts.
TEST_F(Calendar, MonthAndYearBoundaries) {
  const TDateTime noon = EncodeTime(12, 0, 0, 0);
  EXPECT_EQ(lib.UltimoDiaDelMes(EncodeDate(2012, 2, 10)), EncodeDate(2012, 2, 29));
  EXPECT_EQ(lib.UltimoDiaDelMes(EncodeDate(2013, 12, 15) + noon), EncodeDate(2013, 12, 31));
  EXPECT_EQ(lib.UltimoDiaDelMes(EncodeDate(2013, 1, 31)), EncodeDate(2013, 1, 31));
  EXPECT_EQ(lib.PrimerDiaDelMes(EncodeDate(2013, 3, 31) + noon), EncodeDate(2013, 3, 1));
  EXPECT_EQ(lib.EneroPrimero(EncodeDate(2013, 7, 4) + noon), EncodeDate(2013, 1, 1));
  EXPECT_EQ(lib.DiciembreUltimo(EncodeDate(2013, 7, 4) + noon), EncodeDate(2013, 12, 31));
  EXPECT_EQ(lib.Year(EncodeDate(2013, 7, 4) + noon), 2013);
  EXPECT_EQ(lib.Month(EncodeDate(2013, 7, 4) + noon), 7);
  EXPECT_EQ(lib.Day(EncodeDate(2013, 7, 4) + noon), 4);
}

// A plain number counts as a date: 41338.5 is noon on 5 March 2013, counted in days from 30
// December 1899. Null and unreadable text give false instead of an exception.
TEST_F(Calendar, EsFechaTurnsOnlyTheVariantConversionErrorIntoFalse) {
  EXPECT_TRUE(lib.EsFecha(ole::VarFromDateTime(EncodeDate(2013, 3, 5))));
  EXPECT_TRUE(lib.EsFecha(ole::Variant(41338.5)));
  EXPECT_TRUE(lib.EsFecha(ole::Variant(rtl::String(u"05/03/2013"))));
  EXPECT_FALSE(lib.EsFecha(ole::Variant(rtl::String(u"abc"))));
  EXPECT_FALSE(lib.EsFecha(ole::Variant::Null()));
}

// Because the pattern is lowered first, MM and mm cannot be told apart by case; their place after
// an hour makes them minutes.
TEST_F(Calendar, FormatearFechaTakesThePatternInLowerCase) {
  const TDateTime dt = EncodeDate(2013, 3, 5) + EncodeTime(14, 7, 0, 0);
  EXPECT_EQ(lib.FormatearFecha(dt, u"DD/MM/YYYY"), u"05/03/2013");
  EXPECT_EQ(lib.FormatearFecha(dt, u"DD/MM/YYYY"), lib.FormatearFecha(dt, u"dd/mm/yyyy"));
  EXPECT_EQ(lib.FormatearFecha(dt, u"HH:MM"), u"14:07");  // minutes after an hour
}

// Only an upper-case C gives the full name; c falls to the short form just as A does. A month
// outside 1 to 12 gives an empty text.
TEST_F(Calendar, NombreMes) {
  const char16_t* full[] = {u"ENERO", u"FEBRERO", u"MARZO",      u"ABRIL",   u"MAYO",      u"JUNIO",
                            u"JULIO", u"AGOSTO",  u"SEPTIEMBRE", u"OCTUBRE", u"NOVIEMBRE", u"DICIEMBRE"};
  const char16_t* brief[] = {u"ENE", u"FEB", u"MAR", u"ABR", u"MAY", u"JUN",
                             u"JUL", u"AGO", u"SEP", u"OCT", u"NOV", u"DIC"};
  for (rtl::SmallInt m = 1; m <= 12; ++m) {
    EXPECT_EQ(lib.NombreMes(m, u'C'), full[m - 1]);
    EXPECT_EQ(lib.NombreMes(m, u'A'), brief[m - 1]);
  }
  EXPECT_EQ(lib.NombreMes(9, u'c'), u"SEP");
  EXPECT_EQ(lib.NombreMes(0, u'C'), u"");
  EXPECT_EQ(lib.NombreMes(13, u'C'), u"");
  EXPECT_EQ(lib.NombreMes(-1, u'X'), u"");
}

}  // namespace
