// Decoding Procesar's input record.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ole/variant.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "server/liquidation_api.h"

namespace {

using ole::Variant;

Variant Record() {
  return ole::VarArrayOf({Variant(rtl::Integer{1}), Variant(1001.0), Variant(45292.0), Variant(45292.0),
                          Variant(45322.0), Variant(true), Variant(rtl::Integer{1}),
                          Variant(rtl::Integer{77}), Variant(u"demo"), Variant(u"SELECT 1"),
                          Variant(rtl::Integer{5})});
}

TEST(RunInput, DecodesTheElevenElements) {
  const auto run = server::DecodeRunInput(Record());
  EXPECT_EQ(run.company, 1);
  EXPECT_EQ(run.current_employee, 1001.0);
  EXPECT_EQ(run.process_date, 45292.0);
  EXPECT_EQ(run.period_start, 45292.0);
  EXPECT_EQ(run.period_end, 45322.0);
  EXPECT_TRUE(run.evaluation);
  EXPECT_EQ(run.period_position, 1);
  EXPECT_EQ(run.session_id, 77);
  EXPECT_EQ(run.user, u"demo");
  EXPECT_EQ(run.employee_statement, u"SELECT 1");
  EXPECT_EQ(run.goal_number, 5);
}

TEST(RunInput, RefusesARecordOfAnotherShape) {
  struct Case {
    int index;  // element to replace, -1: drop the last one
    Variant value;
    const char* why;
  };
  const Case cases[] = {
      {-1, Variant(), "11 elementos"},
      {0, Variant(rtl::Integer{40000}), "elemento 0"},
      {0, Variant(u"1"), "elemento 0"},
      {2, Variant::Null(), "elemento 2"},
      {2, Variant(1e300), "elemento 2 no es una fecha"},
      {3, Variant(std::nan("")), "elemento 3 no es una fecha"},
      {4, Variant(-1e7), "elemento 4 no es una fecha"},
      {5, Variant(u"S"), "elemento 5"},
      {7, Variant(1e12), "elemento 7"},
      {8, Variant(rtl::Integer{3}), "elemento 8"},
      {9, Variant(), "elemento 9"},
  };
  for (const auto& c : cases) {
    auto record = Record();
    if (c.index < 0)
      ole::VarArrayRedim(record, 9);
    else
      record[c.index] = c.value;
    try {
      server::DecodeRunInput(record);
      ADD_FAILURE() << "accepted a record with a bad element " << c.index;
    } catch (const rtl::EConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(server::DecodeRunInput(Variant(u"no")), rtl::EConvertError);
}

}  // namespace
