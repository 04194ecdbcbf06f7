// Filter expressions: which rows each one lets through, and the texts that must be refused.
#include <gtest/gtest.h>

#include "data/employees.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace data {
namespace {

using test::Codes;
using test::MakeEmployees;

struct FilterCase {
  const char16_t* expression;
  // Codes in view order, compared as a sequence and not as a set.
  std::vector<int> codes;
  // Defaults to no options, so a case names them only when they matter.
  TFilterOptions options = 0;
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, LetsThroughTheExpectedRows) {
  const FilterCase& c = GetParam();
  auto ds = MakeEmployees();
  // Options and text go in while the filter is off, when they are only stored. SetFiltered(true)
  // then parses and applies them together.
  ds->SetFilterOptions(c.options);
  ds->SetFilter(c.expression);
  ds->SetFiltered(true);
  EXPECT_EQ(Codes(*ds), c.codes) << rtl::ToUtf8(c.expression);
  EXPECT_EQ(ds->RecordCount(), static_cast<int>(c.codes.size()));
}

// "and" binds tighter than "or": "COD_EMPL = 1 or COD_EMPL = 5 and SAL_EMPL > 5000" lets row 1
// through, and grouping the "or" first would leave no row. "not" turns the finished result around,
// so row 4, whose null IND_ACTI makes the "and" fail, passes "not (COD_EMPL > 1 and IND_ACTI)".
// 'a' sorts after 'B' by code unit, hence andrés in "> 'B'". A final * matches any ending unless
// foNoPartialCompare is set. Bare numbers use a decimal point, quoted ones the locale's comma.
INSTANTIATE_TEST_SUITE_P(
    Expressions, FilterTable,
    ::testing::Values(
        // Rows: 1 Ana 1000,5 2020-01-15 T; 2 andrés 2000 2021-06-01 F; 3 Bruno null 2019-03-10 T;
        //       4 null 1500 null null; 5 Smith 3000,25 2024-03-05 T.
        FilterCase{u"COD_EMPL > 2", {3, 4, 5}}, FilterCase{u"cod_empl >= 2", {2, 3, 4, 5}},
        FilterCase{u"COD_EMPL < 2", {1}}, FilterCase{u"COD_EMPL <= 2", {1, 2}},
        FilterCase{u"COD_EMPL = 4", {4}}, FilterCase{u"COD_EMPL <> 4", {1, 2, 3, 5}},
        FilterCase{u"COD_EMPL != 4", {1, 2, 3, 5}}, FilterCase{u"2 < COD_EMPL", {3, 4, 5}},
        FilterCase{u"SAL_EMPL > 1500", {2, 5}}, FilterCase{u"SAL_EMPL = 1000.5", {1}},
        FilterCase{u"SAL_EMPL > -1", {1, 2, 4, 5}}, FilterCase{u"SAL_EMPL = '3000,25'", {5}},
        FilterCase{u"COD_EMPL = '3'", {3}},
        // Text compares case-sensitively, code unit by code unit.
        FilterCase{u"NOM_EMPL = 'Ana'", {1}}, FilterCase{u"NOM_EMPL = 'ana'", {}},
        FilterCase{u"NOM_EMPL = 'ana'", {1}, foCaseInsensitive}, FilterCase{u"NOM_EMPL > 'B'", {2, 3, 5}},
        FilterCase{u"NOM_EMPL = 'A*'", {1}}, FilterCase{u"NOM_EMPL = 'a*'", {1, 2}, foCaseInsensitive},
        FilterCase{u"NOM_EMPL <> 'A*'", {2, 3, 5}}, FilterCase{u"NOM_EMPL = 'A*'", {}, foNoPartialCompare},
        // A null field fails every comparison unless the filter asks for it.
        FilterCase{u"NOM_EMPL <> 'Ana'", {2, 3, 5}}, FilterCase{u"NOM_EMPL IS NULL", {4}},
        FilterCase{u"nom_empl is not null", {1, 2, 3, 5}}, FilterCase{u"NOM_EMPL = NULL", {4}},
        FilterCase{u"NOM_EMPL <> 'Ana' or NOM_EMPL is null", {2, 3, 4, 5}},
        FilterCase{u"COD_EMPL > 1 and COD_EMPL < 5", {2, 3, 4}},
        FilterCase{u"COD_EMPL = 1 or COD_EMPL = 5 and SAL_EMPL > 5000", {1}},
        FilterCase{u"(COD_EMPL = 1 or COD_EMPL = 5) and SAL_EMPL > 2000", {5}},
        FilterCase{u"not COD_EMPL = 1", {2, 3, 4, 5}},
        FilterCase{u"not (COD_EMPL > 1 and IND_ACTI)", {1, 2, 4}}, FilterCase{u"IND_ACTI", {1, 3, 5}},
        FilterCase{u"IND_ACTI = False", {2}}, FilterCase{u"IND_ACTI = 'true'", {1, 3, 5}},
        FilterCase{u"FEC_INGR >= '01/01/2021'", {2, 5}}, FilterCase{u"FEC_INGR < '15/01/2020'", {3}},
        FilterCase{u"[COD_EMPL] = 2", {2}}, FilterCase{u"\"NOM_EMPL\" = 'Smith'", {5}},
        FilterCase{u"  ", {1, 2, 3, 4, 5}}, FilterCase{u"1 = 1", {1, 2, 3, 4, 5}},
        FilterCase{u"COD_EMPL = COD_EMPL", {1, 2, 3, 4, 5}}));

struct BadFilter {
  const char16_t* expression;
  // The whole message, compared word for word.
  const char16_t* message;
};

class FilterErrors : public ::testing::TestWithParam<BadFilter> {};

TEST_P(FilterErrors, AreClearAndLeaveTheViewAlone) {
  const BadFilter& c = GetParam();
  auto ds = MakeEmployees();
  // A good filter is active first, so there is a text and a view that the refused one could have
  // damaged.
  ds->SetFilter(u"COD_EMPL > 3");
  ds->SetFiltered(true);
  try {
    // With filtering on, SetFilter parses at once and raises here, not at a later call.
    ds->SetFilter(c.expression);
    // Does not leave the test, so the checks on the kept filter and view still run.
    ADD_FAILURE() << "accepted: " << rtl::ToUtf8(c.expression);
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(rtl::ToUtf8(e.Message()), rtl::ToUtf8(c.message));
  }
  EXPECT_EQ(ds->Filter(), u"COD_EMPL > 3");
  EXPECT_EQ(Codes(*ds), (std::vector<int>{4, 5}));
}

// Quoted text is converted to the field's type while parsing, so COD_EMPL = 'x' is a type mismatch
// even before a row is looked at, whereas '3' is accepted in the table above. It does not work the
// other way: a text field refuses the bare number 5. A field on its own is a condition only if it
// is boolean, so NOM_EMPL alone is refused and IND_ACTI is not.
INSTANTIATE_TEST_SUITE_P(
    Texts, FilterErrors,
    ::testing::Values(BadFilter{u"NOM_EMPL = 'Ana", u"Unterminated string constant"},
                      BadFilter{u"NO_HAY = 1", u"Field 'NO_HAY' not found"},
                      BadFilter{u"COD_EMPL = 1 2", u"Filter expression incorrectly terminated"},
                      BadFilter{u"(COD_EMPL = 1", u"')' expected but end of expression found"},
                      BadFilter{u"COD_EMPL =", u"Expression expected but end of expression found"},
                      BadFilter{u"COD_EMPL = and", u"Expression expected but 'and' found"},
                      BadFilter{u"NOM_EMPL = 5", u"Type mismatch in expression"},
                      BadFilter{u"COD_EMPL = 'x'", u"Type mismatch in expression"},
                      BadFilter{u"FEC_INGR > 'ayer'", u"Type mismatch in expression"},
                      BadFilter{u"NOM_EMPL", u"Type mismatch in expression"},
                      BadFilter{u"NOM_EMPL > NULL", u"NULL only allowed with '=' and '<>'"},
                      BadFilter{u"COD_EMPL is 3", u"NULL expected but '3' found"},
                      BadFilter{u"COD_EMPL = 1 ; drop", u"Invalid filter expression character: ';'"},
                      BadFilter{u"[COD_EMPL = 1", u"Unterminated field name"}));

TEST(Filter, AppliesOnlyWhileFilteredAndParsesOnApply) {
  auto ds = MakeEmployees();
  ds->SetFilter(u"this is not a filter (");  // stored, not parsed, while not filtered
  EXPECT_EQ(Codes(*ds).size(), 5u);
  EXPECT_THROW(ds->SetFiltered(true), rtl::EDatabaseError);
  // The failed switch leaves filtering off, so the text can be replaced without raising again.
  EXPECT_FALSE(ds->Filtered());
  ds->SetFilter(u"COD_EMPL > 0 and COD_EMPL < 3");
  ds->SetFiltered(true);
  EXPECT_EQ(Codes(*ds), (std::vector<int>{1, 2}));
  ds->SetFiltered(false);
  EXPECT_EQ(Codes(*ds).size(), 5u);
}

TEST(Filter, OpeningWithABadFilterLeavesTheDataSetClosed) {
  TClientDataSet ds;
  ds.FieldDefs().Add(u"COD", ftInteger);
  ds.SetFilter(u"NO_HAY = 1");
  // Raises nothing on a closed data set, even with an unknown field in the text; the check waits
  // until CreateDataSet().
  ds.SetFiltered(true);
  EXPECT_THROW(ds.CreateDataSet(), rtl::EDatabaseError);
  EXPECT_FALSE(ds.Active());
  ds.SetFilter(u"COD > 0");
  // Filtered stayed on after the failure, so only the text had to change before a second attempt.
  ds.CreateDataSet();
  EXPECT_TRUE(ds.Active());
}

TEST(Filter, PostedRowsThatNoLongerPassLeaveTheView) {
  auto ds = MakeEmployees();
  ds->SetFilter(u"IND_ACTI = True");
  ds->SetFiltered(true);
  // Edits row 1, the first that passes. Its new False value takes it out of the view on Post,
  // leaving 3 and 5.
  ds->Edit();
  ds->FieldByName(u"IND_ACTI")->SetAsBoolean(false);
  ds->Post();
  EXPECT_EQ(Codes(*ds), (std::vector<int>{3, 5}));
  ds->Append();
  ds->FieldByName(u"COD_EMPL")->SetAsInteger(9);
  ds->FieldByName(u"IND_ACTI")->SetAsBoolean(true);
  ds->Post();
  // The appended row passes the filter, so it stays the current one after Post.
  EXPECT_EQ(ds->FieldByName(u"COD_EMPL")->AsInteger(), 9);
  EXPECT_EQ(Codes(*ds), (std::vector<int>{3, 5, 9}));
}

TEST(Filter, DeeplyNestedTextIsRefusedNotOverflowed) {
  auto ds = MakeEmployees();
  // Turned on first with no filter text, so each SetFilter below has to parse at once.
  ds->SetFiltered(true);
  const std::u16string deep = std::u16string(20000, u'(') + u"COD_EMPL = 1" + std::u16string(20000, u')');
  EXPECT_THROW(ds->SetFilter(deep), rtl::EDatabaseError);
  // A run of "not" nests as deeply as the parentheses do, so it has to meet the same limit.
  std::u16string nots;
  for (int i = 0; i < 20000; ++i) nots += u"not ";
  EXPECT_THROW(ds->SetFilter(nots + u"COD_EMPL = 1"), rtl::EDatabaseError);
  std::u16string chain = u"COD_EMPL = 1";
  // 5001 comparisons joined at one level: the limit is on depth, not on length.
  for (int i = 0; i < 5000; ++i) chain += u" or COD_EMPL = 1";
  ds->SetFilter(chain);  // long but flat: fine
  EXPECT_EQ(Codes(*ds), (std::vector<int>{1}));
}

}  // namespace
}  // namespace data
