// Searching the lookup rows: incrementally as the user types, by value through the search
// button, and the fall-back when the text is no value of the chosen field's type.
#include <gmock/gmock.h>

#include "captura_fixture.h"

namespace lookup_test {
namespace {

using ::testing::IsEmpty;

class CapturaSearch : public CapturaTest {};

// Field indexes of the chooser for the employees query.
constexpr int kCode = 0;
constexpr int kName = 1;

// Each key searches again from the text so far. "lu" goes to Luis, "AN" stops at Ana before
// Andrés, and "and" narrows to Andrés. In "lz" the "l" moves to 1002 and the "z" finds nothing, so
// the row stays. For "1004" the parts 1, 10 and 100 equal no code, and the last digit moves the
// row.
TEST_F(CapturaSearch, TypingMovesToTheFirstMatchingRowOrFallsBackSilently) {
  struct Case {
    const char* name;
    int field;
    const char16_t* typed;
    const char16_t* boxAfter;
    const char16_t* rowAfter;
    int32_t lastKey;
  };
  const Case cases[] = {
      {"text prefix", kName, u"lu", u"lu", u"1002", ZW_OK},
      {"text prefix in another letter case, first match wins", kName, u"AN", u"AN", u"1001", ZW_OK},
      {"longer prefix narrows", kName, u"and", u"and", u"1003", ZW_OK},
      {"no match keeps the row", kName, u"lz", u"lz", u"1002", ZW_OK},
      {"whole number", kCode, u"1004", u"1004", u"1004", ZW_OK},
      {"letter in a number field", kCode, u"100x", u"100", u"1001", ZW_ABORTED},
      {"letter first in a number field", kCode, u"q", u"", u"1001", ZW_ABORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user_.dialogs.clear();
    rtl::String box, valueBox, row;
    int32_t last = 0;
    ShowWith([&](Hands& user) {
      EXPECT_EQ(user.Choose(u"CmbCampos", c.field), ZW_OK);
      // Pasted after the field is chosen, because choosing empties both boxes. The 1003 is a
      // marker: it must neither move the row nor be lost while the typing is accepted.
      EXPECT_EQ(user.Paste(u"edtValor", u"1003"), ZW_OK);
      last = user.Type(u"edtBusqueda", c.typed);
      box = user.Text(u"edtBusqueda");
      valueBox = user.Text(u"edtValor");
      // Read while the dialog is still open, so it is the row the typing reached.
      row = CurrentCode();
      user.Click(u"BitBtn2");
    });
    EXPECT_EQ(last, c.lastKey);
    EXPECT_EQ(box, c.boxAfter);
    EXPECT_EQ(row, c.rowAfter);
    // Only the fall-back empties the value box.
    EXPECT_EQ(valueBox, c.lastKey == ZW_ABORTED ? u"" : u"1003");
    EXPECT_THAT(DialogTexts(), IsEmpty());
    EXPECT_THAT(user_.errors, IsEmpty());
  }
}

// The button takes the value box's text as the new search text: "SE" replaces "lu" and the row
// goes from Luis to Sean, 1004. "1003x" is no number, so the value box is emptied while the typed
// 1002 and its row stay.
TEST_F(CapturaSearch, TheSearchButtonSearchesByTheValueBox) {
  struct Case {
    const char* name;
    int field;
    const char16_t* typedFirst;
    const char16_t* value;
    const char16_t* boxAfter;
    const char16_t* valueAfter;
    const char16_t* rowAfter;
  };
  const Case cases[] = {
      {"number", kCode, u"", u"1004", u"1004", u"1004", u"1004"},
      {"text prefix", kName, u"lu", u"SE", u"SE", u"SE", u"1004"},
      {"no value of the field's type", kCode, u"1002", u"1003x", u"1002", u"", u"1002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtl::String box, valueBox, row;
    ShowWith([&](Hands& user) {
      user.Choose(u"CmbCampos", c.field);
      // Gives the search box and the row a state of their own first, so the last case can show
      // that a failed search leaves both alone.
      user.Type(u"edtBusqueda", c.typedFirst);
      user.Paste(u"edtValor", c.value);
      user.Click(u"SpeedButton1");
      box = user.Text(u"edtBusqueda");
      valueBox = user.Text(u"edtValor");
      row = CurrentCode();
      user.Click(u"BitBtn2");
    });
    EXPECT_EQ(box, c.boxAfter);
    EXPECT_EQ(valueBox, c.valueAfter);
    EXPECT_EQ(row, c.rowAfter);
    EXPECT_THAT(DialogTexts(), IsEmpty());
    EXPECT_THAT(user_.errors, IsEmpty());
  }
}

// The boxes are emptied without a new search: "lu" had moved to 1002, and that row is still
// current after the field changes.
TEST_F(CapturaSearch, ChoosingAFieldEmptiesBothBoxes) {
  rtl::String box, valueBox;
  ShowWith([&](Hands& user) {
    user.Choose(u"CmbCampos", kName);
    user.Type(u"edtBusqueda", u"lu");
    user.Paste(u"edtValor", u"Sean");
    EXPECT_EQ(user.Choose(u"CmbCampos", kCode), ZW_OK);
    box = user.Text(u"edtBusqueda");
    valueBox = user.Text(u"edtValor");
    // The search of the old field left its row current.
    EXPECT_EQ(CurrentCode(), u"1002");
    user.Click(u"BitBtn2");
  });
  EXPECT_EQ(box, u"");
  EXPECT_EQ(valueBox, u"");
}

}  // namespace
}  // namespace lookup_test
