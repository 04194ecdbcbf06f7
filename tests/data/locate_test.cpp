// Locate and Lookup: options on text fields, typed keys on the others, several fields, nulls
// and the filtered view.
#include <gtest/gtest.h>

#include "data/employees.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace data {
namespace {

using ole::Variant;
using test::MakeEmployees;

struct LocateCase {
  const char* name;
  const char16_t* fields;
  // A single value, or an array with one value for each name in fields.
  Variant key;
  // These affect the comparison of text only: an integer field finds 3 with or without
  // loPartialKey.
  TLocateOptions options;
  int expectedCode;  // 0: not found
};

class LocateTable : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateTable, FindsTheFirstMatchOrStays) {
  const LocateCase& c = GetParam();
  auto ds = MakeEmployees();
  ds->Last();  // a failed search must leave the cursor here
  const bool found = ds->Locate(c.fields, c.key, c.options);
  EXPECT_EQ(found, c.expectedCode != 0);
  // A miss must still show 5, the last row. Where 5 is also the expected match, the check on found
  // tells a hit from a miss.
  EXPECT_EQ(ds->FieldByName(u"COD_EMPL")->AsInteger(), c.expectedCode ? c.expectedCode : 5);
}

// The search covers the view from its first row although the cursor starts on the last: a partial,
// case-insensitive "a" gives Ana (1) before andrés (2). A partial key must be the start of the
// value and not the reverse, so "Anabel" does not find "Ana". Keys are converted to the field's
// type, with text read by the locale, so "1000,5" finds 1000.5. Names are split at semicolons,
// blanks around them are ignored, and every field has to match: false with "Smith" finds nothing,
// as Smith's IND_ACTI is true.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocateTable,
    ::testing::Values(
        LocateCase{"ExactText", u"NOM_EMPL", Variant(u"Bruno"), 0, 3},
        LocateCase{"ExactTextIsCaseSensitive", u"NOM_EMPL", Variant(u"bruno"), 0, 0},
        LocateCase{"CaseInsensitive", u"NOM_EMPL", Variant(u"bRUNO"), loCaseInsensitive, 3},
        LocateCase{"CaseInsensitiveAccents", u"nom_empl", Variant(u"ANDRÉS"), loCaseInsensitive, 2},
        LocateCase{"PrefixNeedsPartialKey", u"NOM_EMPL", Variant(u"Bru"), 0, 0},
        LocateCase{"PartialKey", u"NOM_EMPL", Variant(u"Bru"), loPartialKey, 3},
        LocateCase{"PartialKeyIsCaseSensitive", u"NOM_EMPL", Variant(u"a"), loPartialKey, 2},
        LocateCase{"PartialAndCaseInsensitiveTakesTheFirst", u"NOM_EMPL", Variant(u"a"),
                   loPartialKey | loCaseInsensitive, 1},
        LocateCase{"KeyLongerThanValue", u"NOM_EMPL", Variant(u"Anabel"), loPartialKey, 0},
        LocateCase{"IntegerKey", u"COD_EMPL", Variant(4), 0, 4},
        LocateCase{"IntegerFieldWithTextKey", u"COD_EMPL", Variant(u"3"), 0, 3},
        LocateCase{"IntegerFieldIgnoresPartialKey", u"COD_EMPL", Variant(u"3"), loPartialKey, 3},
        LocateCase{"FloatKey", u"SAL_EMPL", Variant(3000.25), 0, 5},
        LocateCase{"FloatFieldWithIntegerKey", u"SAL_EMPL", Variant(2000), 0, 2},
        LocateCase{"FloatFieldWithLocaleText", u"SAL_EMPL", Variant(u"1000,5"), 0, 1},
        LocateCase{"DateKey", u"FEC_INGR", ole::VarFromDateTime(rtl::EncodeDate(2019, 3, 10)), 0, 3},
        LocateCase{"BooleanKey", u"IND_ACTI", Variant(false), 0, 2},
        LocateCase{"NullKeyMatchesNull", u"NOM_EMPL", Variant::Null(), 0, 4},
        LocateCase{"TwoFields", u"IND_ACTI;NOM_EMPL", ole::VarArrayOf({Variant(true), Variant(u"Smith")}), 0,
                   5},
        LocateCase{"TwoFieldsWithBlanks", u" IND_ACTI ; NOM_EMPL ",
                   ole::VarArrayOf({Variant(true), Variant(u"sm")}), loCaseInsensitive | loPartialKey, 5},
        LocateCase{"TwoFieldsOneDiffers", u"IND_ACTI;NOM_EMPL",
                   ole::VarArrayOf({Variant(false), Variant(u"Smith")}), 0, 0},
        LocateCase{"NotFound", u"COD_EMPL", Variant(42), 0, 0}),
    [](const ::testing::TestParamInfo<LocateCase>& info) { return info.param.name; });

TEST(Locate, UnknownFieldRaises) {
  auto ds = MakeEmployees();
  try {
    // The first name is valid and its key would match row 1, yet the unknown second name raises;
    // it is not treated as "not found".
    ds->Locate(u"COD_EMPL;NO_HAY", ole::VarArrayOf({Variant(1), Variant(2)}), 0);
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'NO_HAY' not found");
  }
}

TEST(Locate, KeyThatDoesNotConvertRaisesTheVariantError) {
  auto ds = MakeEmployees();
  // A text key such as "3" is converted, but one that cannot be raises instead of returning false.
  EXPECT_THROW(ds->Locate(u"COD_EMPL", Variant(u"abc"), 0), rtl::EVariantTypeCastError);
}

TEST(Locate, SeesOnlyTheFilteredRows) {
  auto ds = MakeEmployees();
  ds->SetFilter(u"COD_EMPL > 1");
  ds->SetFiltered(true);
  EXPECT_FALSE(ds->Locate(u"NOM_EMPL", Variant(u"Ana"), 0));
  EXPECT_TRUE(ds->Locate(u"NOM_EMPL", Variant(u"Smith"), 0));
  // The view holds codes 2, 3, 4 and 5, so Smith is record 4: RecNo() starts at 1 and counts
  // filtered rows.
  EXPECT_EQ(ds->RecNo(), 4);
}

TEST(Locate, PostsAPendingEditFirst) {
  auto ds = MakeEmployees();
  ds->Edit();
  ds->FieldByName(u"NOM_EMPL")->SetAsString(u"Zoe");
  // "Zoe" exists only in the pending edit of row 1, so it can be found only because Locate posts
  // that edit before it searches.
  EXPECT_TRUE(ds->Locate(u"NOM_EMPL", Variant(u"Zoe"), 0));
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName(u"COD_EMPL")->AsInteger(), 1);
}

TEST(Locate, FiresTheScrollEvents) {
  auto ds = MakeEmployees();
  int scrolls = 0;
  // Attached after the rows are made, so only the two searches count. The first moves and fires
  // once; the second finds no 33, stays and fires nothing.
  ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
  ds->Locate(u"COD_EMPL", Variant(3), 0);
  ds->Locate(u"COD_EMPL", Variant(33), 0);
  EXPECT_EQ(scrolls, 1);
}

TEST(Lookup, ReturnsValuesWithoutMoving) {
  auto ds = MakeEmployees();
  // Leaves the first row, so that the last check can tell "did not move" from "went back to the
  // start".
  ds->Next();
  // One result field gives the plain value; several give an array in the order of the names.
  EXPECT_EQ(ds->Lookup(u"COD_EMPL", Variant(5), u"NOM_EMPL"), Variant(u"Smith"));
  EXPECT_TRUE(ds->Lookup(u"COD_EMPL", Variant(50), u"NOM_EMPL").IsNull());
  const Variant both = ds->Lookup(u"COD_EMPL", Variant(4), u"NOM_EMPL;SAL_EMPL");
  ASSERT_TRUE(both.IsArray());
  // Null inside the array is the field's own null in row 4. No match at all gives one Null and not
  // an array.
  EXPECT_TRUE(both[0].IsNull());
  EXPECT_EQ(both[1], Variant(1500.0));
  EXPECT_EQ(ds->FieldByName(u"COD_EMPL")->AsInteger(), 2);
}

}  // namespace
}  // namespace data
