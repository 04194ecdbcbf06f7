// Stopwatches, time-of-day sums and the elapsed-time text of the general library.
#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace {

using rtl::EncodeDate;
using rtl::EncodeTime;
using rtl::TDateTime;

// A TDateTime counts days, so a second is 1/86400 of one.
constexpr TDateTime kSecond = 1.0 / 86400.0;

TDateTime gFakeNow = 0;
// The clock is a plain function over a global because SetNowSource takes a function pointer; a
// test moves time by changing gFakeNow.
TDateTime FakeNow() { return gFakeNow; }

// Runs each test on a clock it moves by hand, with every stopwatch unstarted.
class Stopwatch : public ::testing::Test {
 protected:
  void SetUp() override {
    gFakeNow = EncodeDate(2013, 1, 15) + EncodeTime(10, 0, 0, 0);
    // The previous source is kept so that TearDown can put it back. Otherwise tests that run later
    // would still read the frozen clock.
    previous_ = rtl::SetNowSource(&FakeNow);
    // The stopwatch table is a global that outlives the library object, so starts left by an
    // earlier test must be cleared here.
    gDtCronometros.fill(0);
  }
  void TearDown() override { rtl::SetNowSource(previous_); }

  TDtmGnLibre lib;
  rtl::NowSource previous_ = nullptr;
};

TEST_F(Stopwatch, StartThenReadGivesTheSpan) {
  const TDateTime started = lib.Cronometro(1, u'I');
  EXPECT_EQ(started, gFakeNow);
  gFakeNow += 2 * kSecond;
  // The span is a difference between two dates near 41289, where a double no longer holds a second
  // exactly. The tolerance of 1e-9 days is about 0.09 milliseconds.
  EXPECT_NEAR(lib.Cronometro(1, u'R'), 2 * kSecond, 1e-9);
  EXPECT_NEAR(lib.GetTiempoCronometro(1), 2 * kSecond, 1e-9);
}

// An unstarted stopwatch holds 0, so the elapsed time, now minus 0, is the current instant itself.
TEST_F(Stopwatch, NeverStartedReadsTheCurrentInstant) { EXPECT_EQ(lib.GetTiempoCronometro(2), gFakeNow); }

TEST_F(Stopwatch, RestartMeasuresAgainAndLeavesTheOthers) {
  lib.IniciarCronometro(3);
  lib.IniciarCronometro(5);
  gFakeNow += 10 * kSecond;
  // Restarting number 3 after ten seconds drops its old start, so it reads 1 second at the end,
  // while number 5 keeps its start and reads 10 + 1 = 11.
  lib.IniciarCronometro(3);
  gFakeNow += 1 * kSecond;
  EXPECT_NEAR(lib.GetTiempoCronometro(3), 1 * kSecond, 1e-9);
  EXPECT_NEAR(lib.GetTiempoCronometro(5), 11 * kSecond, 1e-9);
  // Stopwatch n uses slot n - 1. Numbers 3 and 5 were started, so slots 0, 1 and 3 must still be
  // 0.
  EXPECT_EQ(gDtCronometros[0], 0);
  EXPECT_EQ(gDtCronometros[1], 0);
  EXPECT_EQ(gDtCronometros[3], 0);
}

TEST_F(Stopwatch, UnknownActionRaisesAndChangesNothing) {
  // The action letters are case-sensitive: lowercase i and r are refused, although SumaATiempo
  // accepts its units in both cases.
  for (rtl::Char action : {u'i', u'r', u'X', u'\0'}) {
    try {
      lib.Cronometro(1, action);
      FAIL() << "no error for action " << int(action);
    } catch (const rtl::Exception& e) {
      EXPECT_EQ(e.Message(), u"Accion inválida para la función Cronometro");
    }
  }
  EXPECT_EQ(gDtCronometros[0], 0);
}

TEST_F(Stopwatch, NumberOutsideTheTableRaisesNamingTheRange) {
  // The values are the two neighbours of the valid range 1 to 5 and the largest Byte. Both actions
  // must check the number before they touch the table.
  for (rtl::Byte number : {0, 6, 255}) {
    for (rtl::Char action : {u'I', u'R'}) {
      try {
        lib.Cronometro(number, action);
        FAIL() << "no error for stopwatch " << int(number);
      } catch (const rtl::Exception& e) {
        EXPECT_NE(e.Message().find(u"1 a 5"), rtl::String::npos) << e.what();
      }
    }
  }
  EXPECT_THROW(lib.IniciarCronometro(0), rtl::Exception);
  EXPECT_THROW(lib.GetTiempoCronometro(6), rtl::Exception);
  for (TDateTime slot : gDtCronometros) EXPECT_EQ(slot, 0);
}

class TimeOfDay : public ::testing::Test {
 protected:
  TDtmGnLibre lib;
};

TEST_F(TimeOfDay, SumaATiempoCarriesUpward) {
  // A carry can pass through several fields: 1500 ms added to 10:00:59 gives 10:01:00.500. An
  // unknown unit such as X adds nothing, but the date part is still dropped, as it is for the
  // valid unit M in the last case.
  struct Case {
    rtl::SmallInt amount;
    rtl::Char unit;
    TDateTime time, want;
  } cases[] = {
      {90, u'm', EncodeTime(10, 45, 0, 0), EncodeTime(12, 15, 0, 0)},
      {1500, u'L', EncodeTime(10, 0, 59, 0), EncodeTime(10, 1, 0, 500)},
      {3, u'h', EncodeTime(20, 59, 59, 999), EncodeTime(23, 59, 59, 999)},
      {3599, u's', EncodeTime(0, 0, 1, 0), EncodeTime(1, 0, 0, 0)},
      {32767, u'L', EncodeTime(0, 0, 0, 0), EncodeTime(0, 0, 32, 767)},
      {5, u'X', EncodeDate(2013, 1, 15) + EncodeTime(10, 0, 0, 0), EncodeTime(10, 0, 0, 0)},
      {15, u'M', EncodeDate(2013, 1, 15) + EncodeTime(10, 0, 0, 0), EncodeTime(10, 15, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " " + char(c.unit));
    EXPECT_EQ(lib.SumaATiempo(c.amount, c.unit, c.time), c.want);
  }
}

// A negative amount borrows from the larger fields: 1 ms taken from 10:00:00.000 passes through
// seconds, minutes and hours and leaves 09:59:59.999.
TEST_F(TimeOfDay, SumaATiempoBorrowsForNegativeAmounts) {
  EXPECT_EQ(lib.SumaATiempo(-1, u'L', EncodeTime(10, 0, 0, 0)), EncodeTime(9, 59, 59, 999));
  EXPECT_EQ(lib.SumaATiempo(-90, u'M', EncodeTime(10, 15, 0, 0)), EncodeTime(8, 45, 0, 0));
  EXPECT_EQ(lib.SumaATiempo(-15, u'S', EncodeTime(10, 0, 30, 0)), EncodeTime(10, 0, 15, 0));
}

TEST_F(TimeOfDay, SumaATiempoOutsideTheDayIsThePlatformsError) {
  // From 10:00 these amounts lead to hour 30, to hour -1 and to one minute before midnight of the
  // previous day. The sum does not wrap around the day; it ends in the time encoder's error.
  for (auto [amount, unit] : {std::pair<rtl::SmallInt, rtl::Char>{20, u'H'}, {-11, u'H'}, {-601, u'M'}}) {
    try {
      lib.SumaATiempo(amount, unit, EncodeTime(10, 0, 0, 0));
      FAIL() << "no error for " << amount;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), u"Invalid argument to time encode");
    }
  }
}

// Each field is cut toward zero, not rounded, so 59.999 seconds show as 59S. For a negative span
// every nonzero field carries its own minus sign: -0.0625 days is -1.5 hours, written as -1H:-30M.
TEST_F(TimeOfDay, TimeEllapsedText) {
  const TDateTime start = EncodeDate(2013, 1, 15);  // midnight: the spans below are exact
  struct Case {
    TDateTime end;
    const char16_t* want;
  } cases[] = {
      {start + 2.125, u"2D:3H:0M:0S."},
      {start + 59.999 * kSecond, u"0D:0H:0M:59S."},
      {start + (3600 + 5 * 60 + 7.9) * kSecond, u"0D:1H:5M:7S."},
      {start - 0.0625, u"0D:-1H:-30M:0S."},
      {start - 2.125, u"-2D:-3H:0M:0S."},
      {start, u"0D:0H:0M:0S."},
      {start + 400.5, u"400D:12H:0M:0S."},
  };
  for (const auto& c : cases) EXPECT_EQ(lib.TimeEllapsed(start, c.end), c.want);
}

TEST_F(TimeOfDay, TimeEllapsedShowsAWholeSecondSpanWhateverTheStart) {
  // 1 h 5 min 7 s from a thousand start instants spread over a day and the years: the product
  // of the span and 86400000 falls just below the count for most of them.
  const TDateTime span = (3600 + 5 * 60 + 7) * kSecond;
  int wrong = 0;
  for (int i = 0; i < 1000; ++i) {
    const TDateTime start = EncodeDate(2013, 1, 15) + i * 3.7 + i * 0.000917;
    if (lib.TimeEllapsed(start, start + span) != u"0D:1H:5M:7S.") ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// 10:00 is not an exact binary fraction of a day, unlike midnight, so this span goes through
// inexact values. The remaining half second is dropped.
TEST_F(TimeOfDay, TimeEllapsedAcrossAnAfternoon) {
  const TDateTime start = EncodeDate(2013, 1, 15) + EncodeTime(10, 0, 0, 0);
  const TDateTime end = EncodeDate(2013, 1, 15) + EncodeTime(15, 30, 20, 500);
  EXPECT_EQ(lib.TimeEllapsed(start, end), u"0D:5H:30M:20S.");
}

}  // namespace
