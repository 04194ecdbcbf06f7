/*
 * Checks the two ways of comparing variants: the relational operators and VarCompareValue. A table
 * of pairs goes through ExpectOrder, which derives the answer of each operator from one expected
 * order and also swaps the operands. Separate tests cover the pairs that raise an error, compared
 * as text of the form "class: message" obtained from ErrorOf. The last test shows where
 * VarCompareValue departs from the operators, chiefly for Unassigned and Null.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ole/variant_test_support.h"
#include "platform/ole/variant.h"

using namespace ole;
using rtl::Int64;
using rtl::SmallInt;

namespace {

// Unordered stands for pairs with NaN: every operator gives false except !=, which gives true.
enum class Order { Less, Equal, Greater, Unordered };

struct Comparison {
  const char* name;
  Variant a;
  Variant b;
  Order order;
};

// Every operator must agree with the expected order, in both directions.
void ExpectOrder(const Comparison& row) {
  SCOPED_TRACE(row.name);
  const Variant& a = row.a;
  const Variant& b = row.b;
  // Each expectation is computed from the row's order, so a row states its outcome once. With
  // Less, for example, a < b, a <= b, a != b and b > a must hold, while the other four checks must
  // give false.
  EXPECT_EQ(a == b, row.order == Order::Equal);
  EXPECT_EQ(a != b, row.order != Order::Equal);
  EXPECT_EQ(a < b, row.order == Order::Less);
  EXPECT_EQ(a > b, row.order == Order::Greater);
  EXPECT_EQ(a <= b, row.order == Order::Less || row.order == Order::Equal);
  EXPECT_EQ(b == a, row.order == Order::Equal);
  EXPECT_EQ(b < a, row.order == Order::Greater);
  EXPECT_EQ(b > a, row.order == Order::Less);
}

const Int64 kInt64Max = std::numeric_limits<Int64>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Two texts compare by character code, so "10" sorts below "9"; a text against a number is read as
// a number first. Currency is scaled by 10000, so 25000 equals 2.5. True counts as -1, which puts
// it below False. The Int64 9007199254740993 is 2^53 + 1: turned into a double it would round to
// 9007199254740992 and wrongly look equal, so that row demands an exact comparison.
TEST(VariantComparison, Table) {
  // The process-wide settings read numeric text: decimal comma by default.
  const std::vector<Comparison> rows = {
      {"null equals null", Variant::Null(), Variant::Null(), Order::Equal},
      {"null sorts below zero", Variant::Null(), 0, Order::Less},
      {"null sorts below negative numbers", Variant::Null(), -1e300, Order::Less},
      {"null sorts below empty text", Variant::Null(), u"", Order::Less},
      {"null sorts below text", Variant::Null(), u"a", Order::Less},
      {"null is not unassigned", Variant::Null(), Variant(), Order::Less},
      {"null sorts below an array", Variant::Null(), VarArrayOf({1}), Order::Less},
      {"unassigned equals unassigned", Variant(), Variant(), Order::Equal},
      {"unassigned meets a number as zero", Variant(), 0, Order::Equal},
      {"unassigned below a positive number", Variant(), 5, Order::Less},
      {"unassigned above a negative number", Variant(), -1, Order::Greater},
      {"unassigned meets text as empty", Variant(), u"", Order::Equal},
      {"unassigned below text", Variant(), u"a", Order::Less},
      {"unassigned meets false", Variant(), false, Order::Equal},
      {"integer and double", 10, 10.0, Order::Equal},
      {"integer and int64", 10, Int64(10), Order::Equal},
      {"smallint and double", SmallInt(3), 2.5, Order::Greater},
      {"currency and double", rtl::Currency{25000}, 2.5, Order::Equal},
      {"currency and integer", rtl::Currency{10000}, 2, Order::Less},
      {"int64 neighbours stay apart", kInt64Max, kInt64Max - 1, Order::Greater},
      {"int64 beyond double precision", Int64(9007199254740993), 9007199254740992.0, Order::Greater},
      {"date and double", VarFromDateTime(45356.5), 45356.5, Order::Equal},
      {"numeric text equals number", u"10", 10, Order::Equal},
      {"decimal text equals number", u"10,0", 10, Order::Equal},
      {"decimal text below number", u"2,5", 3, Order::Less},
      {"text is case-sensitive", u"a", u"A", Order::Greater},
      {"text in code order", u"abc", u"abd", Order::Less},
      {"numeric texts compare as text", u"10", u"9", Order::Less},
      {"equal texts", u"Año", u"Año", Order::Equal},
      {"true is minus one", true, -1, Order::Equal},
      {"true is not one", true, 1, Order::Less},
      {"false is zero", false, 0, Order::Equal},
      {"true below false", true, false, Order::Less},
      {"text true and boolean", u"True", true, Order::Equal},
      {"date text and date", u"05/03/2024", VarFromDateTime(45356), Order::Equal},
      {"nan is unordered", kNaN, kNaN, Order::Unordered},
  };
  // ExpectOrder uses non-fatal checks, so one failing row does not hide the rows after it.
  for (const Comparison& row : rows) ExpectOrder(row);
}

TEST(VariantComparison, TextThatIsNoNumberFailsAgainstANumber) {
  // The message names Double although the other operand is an Integer, because text that meets a
  // number is read as a real.
  const std::string error =
      "EVariantTypeCastError: Could not convert variant of type (OleStr) into type (Double)";
  EXPECT_EQ(ErrorOf([] { (void)(Variant(u"abc") == 10); }), error);
  // With the text on the right the error is the same, so it does not depend on operand order.
  EXPECT_EQ(ErrorOf([] { (void)(10 < Variant(u"abc")); }), error);
}

TEST(VariantComparison, ArraysCannotBeCompared) {
  const std::string error = "EVariantInvalidOpError: Invalid variant operation";
  // The error is raised even for arrays with equal contents. Null against an array is the
  // exception: the table above expects it to sort below.
  EXPECT_EQ(ErrorOf([] { (void)(VarArrayOf({1}) == VarArrayOf({1})); }), error);
  EXPECT_EQ(ErrorOf([] { (void)(VarArrayOf({1}) < 1); }), error);
}

// The operators let Unassigned stand in for 0 or empty text, but here those pairs are vrNotEqual,
// and Unassigned or Null equals just its own kind. Null against 0 is vrNotEqual as well, not
// vrLessThan as the operators' ordering would suggest. NaN also gives vrNotEqual.
TEST(VariantComparison, CompareValueKeepsUnassignedAndNullApart) {
  struct Row {
    const char* name;
    Variant a;
    Variant b;
    TVariantRelationship expected;
  };
  const std::vector<Row> rows = {
      {"unassigned and zero", Variant(), 0, TVariantRelationship::vrNotEqual},
      {"zero and unassigned", 0, Variant(), TVariantRelationship::vrNotEqual},
      {"unassigned and empty text", Variant(), u"", TVariantRelationship::vrNotEqual},
      {"two unassigned", Variant(), Variant(), TVariantRelationship::vrEqual},
      {"two nulls", Variant::Null(), Variant::Null(), TVariantRelationship::vrEqual},
      {"null and unassigned", Variant::Null(), Variant(), TVariantRelationship::vrNotEqual},
      {"null and zero", Variant::Null(), 0, TVariantRelationship::vrNotEqual},
      {"numbers equal", 2, 2.0, TVariantRelationship::vrEqual},
      {"numbers less", 1, 2, TVariantRelationship::vrLessThan},
      {"texts greater", u"b", u"a", TVariantRelationship::vrGreaterThan},
      {"nan", kNaN, 1.0, TVariantRelationship::vrNotEqual},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(VarCompareValue(row.a, row.b), row.expected);
  }
}
