/*
 * Covers what a variant holds apart from conversions and comparisons: type codes, predicates, type
 * names, moves, and variant arrays with their bounds. The array tests build values with VarArrayOf
 * or VarArrayCreate, then read or change them through indexing and VarArrayRedim. Failures are
 * checked as "class: message" text from ErrorOf, which tells apart a bad index, a value that is no
 * array and bounds that cannot be created.
 */
#include "platform/ole/variant.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ole/variant_test_support.h"
#include "platform/rtl/utf.h"

using namespace ole;
using rtl::Int64;
using rtl::SmallInt;

// The codes are written as numbers so that a changed constant is noticed. An array combines the
// array flag 0x2000 with the element type Variant, 0x000C, giving 0x200C. A long double has no
// code of its own and is stored as Double.
TEST(Variant, EachValueKindHasItsTypeCode) {
  struct Row {
    const char* name;
    Variant value;
    TVarType type;
  };
  const std::vector<Row> rows = {
      {"unassigned", Variant(), 0x0000},
      {"null", Variant::Null(), 0x0001},
      {"smallint", SmallInt(1), 0x0002},
      {"integer", 1, 0x0003},
      {"double", 1.5, 0x0005},
      {"extended", 1.5L, 0x0005},
      {"currency", rtl::Currency{15000}, 0x0006},
      {"date", VarFromDateTime(45356), 0x0007},
      {"string", u"x", 0x0008},
      {"string from std", rtl::String(u"x"), 0x0008},
      {"character", u'x', 0x0008},
      {"boolean", true, 0x000B},
      {"int64", Int64(1), 0x0014},
      {"array", VarArrayOf({1, 2}), 0x200C},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.value.VarType(), row.type);
    EXPECT_EQ(VarType(row.value), row.type);
  }
  // A character is text, not its code; a null text pointer is the empty string.
  EXPECT_EQ(Variant(u'x').AsString(), u"x");
  // The pointer needs a declared type so that the text constructor is chosen; a bare nullptr would
  // not say which kind of value is meant.
  const rtl::Char* none = nullptr;
  EXPECT_EQ(Variant(none).AsString(), u"");
}

TEST(Variant, Predicates) {
  EXPECT_TRUE(VarIsNull(Variant::Null()));
  EXPECT_FALSE(VarIsNull(Variant()));
  EXPECT_TRUE(VarIsEmpty(Variant()));
  EXPECT_FALSE(VarIsEmpty(Variant::Null()));
  EXPECT_FALSE(VarIsEmpty(Variant(u"")));
  EXPECT_TRUE(VarIsStr(Variant(u"")));
  // An array without elements is still an array.
  EXPECT_TRUE(VarIsArray(VarArrayCreate(0, -1)));
  EXPECT_FALSE(VarIsArray(Variant(1)));
  // Boolean counts as numeric, but a date does not, although it is stored as a day number, and
  // neither does text made of digits.
  for (const Variant& number : {Variant(SmallInt(1)), Variant(1), Variant(Int64(1)), Variant(1.0),
                                Variant(rtl::Currency{1}), Variant(true)}) {
    EXPECT_TRUE(VarIsNumeric(number)) << ::testing::PrintToString(number);
  }
  for (const Variant& other : {Variant(), Variant::Null(), VarFromDateTime(1), Variant(u"1")}) {
    EXPECT_FALSE(VarIsNumeric(other)) << ::testing::PrintToString(other);
  }
}

TEST(Variant, TypeNamesAsErrorsShowThem) {
  EXPECT_EQ(VarTypeAsText(varEmpty), u"Empty");
  EXPECT_EQ(VarTypeAsText(varSmallint), u"Smallint");
  EXPECT_EQ(VarTypeAsText(varOleStr), u"OleStr");
  EXPECT_EQ(VarTypeAsText(varUString), u"UnicodeString");
  EXPECT_EQ(VarTypeAsText(varInt64), u"Int64");
  EXPECT_EQ(VarTypeAsText(varArray | varVariant), u"Array Variant");
  EXPECT_EQ(VarTypeAsText(varByRef | varDouble), u"ByRef Double");
  // A code without a name is shown as a dollar sign and four hexadecimal digits.
  EXPECT_EQ(VarTypeAsText(0x0FFF), u"$0FFF");
}

TEST(Variant, MoveLeavesTheSourceUnassigned) {
  Variant source = VarArrayOf({1, u"x"});
  Variant target = std::move(source);
  EXPECT_TRUE(source.IsEmpty());  // NOLINT(bugprone-use-after-move): the platform's rule is tested
  EXPECT_EQ(VarArrayHighBound(target), 1);
  Variant other(u"y");
  // The text held by other is replaced, and the array arrives whole.
  other = std::move(target);
  EXPECT_TRUE(target.IsEmpty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(other[1], u"x");
}

TEST(VariantArray, OfValuesIsIndexedFromZero) {
  const Variant a = VarArrayOf({1, u"x", 2.5});
  EXPECT_EQ(VarArrayDimCount(a), 1);
  // The second argument is the dimension, counted from 1, while the elements are indexed from 0.
  EXPECT_EQ(VarArrayLowBound(a, 1), 0);
  EXPECT_EQ(VarArrayHighBound(a, 1), 2);
  EXPECT_PRED2(Identical, a[0], Variant(1));
  EXPECT_PRED2(Identical, a[1], Variant(u"x"));
  EXPECT_PRED2(Identical, a[2], Variant(2.5));
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}

TEST(VariantArray, CreateGivesUnassignedElementsWithinBounds) {
  // Both arguments are inclusive bounds, so 1 to 3 makes three elements and index 0 lies outside.
  Variant a = VarArrayCreate(1, 3);
  EXPECT_EQ(VarArrayLowBound(a), 1);
  EXPECT_EQ(VarArrayHighBound(a), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(a[i].IsEmpty());
  a[3] = u"último";
  EXPECT_EQ(a[3], u"último");
  const std::string outOfBounds = "EVariantBadIndexError: Variant array index out of bounds";
  EXPECT_EQ(ErrorOf([&] { a[0]; }), outOfBounds);
  EXPECT_EQ(ErrorOf([&] { a[4]; }), outOfBounds);
  // The constant reference selects the const form of indexing, which must check bounds too.
  const Variant& constant = a;
  EXPECT_EQ(ErrorOf([&] { constant[-1]; }), outOfBounds);
}

TEST(VariantArray, EmptyArrayHasNoElements) {
  // The output argument of a server call starts as such an array.
  const Variant a = VarArrayCreate(0, -1);
  EXPECT_EQ(VarArrayLowBound(a), 0);
  // The element count is high minus low plus one: -1 - 0 + 1 gives 0.
  EXPECT_EQ(VarArrayHighBound(a), -1);
  EXPECT_EQ(ErrorOf([&] { a[0]; }), "EVariantBadIndexError: Variant array index out of bounds");
  EXPECT_EQ(VarArrayHighBound(VarArrayOf({})), -1);
}

TEST(VariantArray, BoundsBelowAnEmptyArrayCannotBeCreated) {
  // Bounds 0 to -2 would mean a count of -1; a high bound of low minus one is the smallest
  // accepted.
  EXPECT_EQ(ErrorOf([] { VarArrayCreate(0, -2); }),
            "EVariantArrayCreateError: Error creating variant or safe array");
}

// With bounds at the limits, plain Integer arithmetic overflows. For bottom[kMax] the distance
// from the low bound is kMax - kMin, which does not fit in Integer, so the index check must not
// depend on that difference wrapping.
TEST(VariantArray, BoundsAtTheEndsOfTheIntegerRange) {
  constexpr rtl::Integer kMax = std::numeric_limits<rtl::Integer>::max();
  constexpr rtl::Integer kMin = std::numeric_limits<rtl::Integer>::min();
  Variant top = VarArrayCreate(kMax - 1, kMax);
  top[kMax] = 1;
  EXPECT_EQ(VarArrayHighBound(top), kMax);
  Variant bottom = VarArrayCreate(kMin, kMin);
  bottom[kMin] = 2;
  EXPECT_EQ(VarArrayLowBound(bottom), kMin);
  EXPECT_EQ(ErrorOf([&] { bottom[kMax]; }), "EVariantBadIndexError: Variant array index out of bounds");
}

TEST(VariantArray, CopiesAreIndependent) {
  Variant a = VarArrayOf({1, VarArrayOf({10, 20})});
  Variant b = a;
  b[0] = 99;
  // Indexing returns a reference into the nested array, so this writes inside b. The copy must
  // therefore have duplicated the inner array as well, or a[1][0] would change too.
  b[1][0] = u"cambiado";
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1][0], 10);
  EXPECT_EQ(b[1][0], u"cambiado");

  // A copy handed on (a thread's input record) does not follow later changes.
  Variant record = VarArrayOf({1, 2});
  const Variant kept = record;
  record[0] = 5;
  EXPECT_EQ(kept[0], 1);
}

TEST(VariantArray, NonArraysHaveNoElementsNorBounds) {
  Variant number = 5;
  // Indexing a scalar raises a different error from asking for its bounds, and the checks below
  // depend on that distinction.
  EXPECT_EQ(ErrorOf([&] { number[0]; }), "EVariantInvalidArgError: Invalid argument");
  EXPECT_EQ(ErrorOf([&] { VarArrayHighBound(number); }), "EVariantNotAnArrayError: Variant is not an array");
  EXPECT_EQ(ErrorOf([&] { VarArrayLowBound(Variant::Null()); }),
            "EVariantNotAnArrayError: Variant is not an array");
  // This value is an array but has one dimension, so asking for dimension 2 is an index error.
  EXPECT_EQ(ErrorOf([] { VarArrayHighBound(VarArrayOf({1}), 2); }),
            "EVariantBadIndexError: Variant array index out of bounds");
}

// Only the high bound changes. Growing from 2 to 4 keeps the three values and adds Unassigned
// ones; shrinking to 0 keeps just the first. With a low bound of 0, -1 empties the array and -2 is
// refused.
TEST(VariantArray, RedimKeepsTheElementsInRange) {
  Variant a = VarArrayOf({1, 2, 3});
  VarArrayRedim(a, 4);
  EXPECT_EQ(VarArrayHighBound(a), 4);
  EXPECT_EQ(a[2], 3);
  EXPECT_TRUE(a[4].IsEmpty());
  VarArrayRedim(a, 0);
  EXPECT_EQ(VarArrayHighBound(a), 0);
  EXPECT_EQ(a[0], 1);
  VarArrayRedim(a, -1);
  EXPECT_EQ(VarArrayHighBound(a), -1);
  EXPECT_EQ(ErrorOf([&] { VarArrayRedim(a, -2); }),
            "EVariantArrayCreateError: Error creating variant or safe array");
  Variant number = 1;
  EXPECT_EQ(ErrorOf([&] { VarArrayRedim(number, 3); }), "EVariantNotAnArrayError: Variant is not an array");
}
