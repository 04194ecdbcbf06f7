// Field values: what each setter stores for each type, what the getters give back, and the
// platform's errors for the conversions that fail.
#include <gtest/gtest.h>

#include <functional>

#include "platform/data/client_data_set.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace data {
namespace {

using ole::Variant;

// One column of every kind, in insert mode on a new row.
std::unique_ptr<TClientDataSet> MakeAllTypes() {
  auto ds = std::make_unique<TClientDataSet>();
  // Size 5 is what cuts "abcdefg" to "abcde" in the table below, and it is also what
  // DisplayWidth() reports for S.
  ds->FieldDefs().Add(u"S", ftString, 5);
  ds->FieldDefs().Add(u"M", ftMemo);
  // Third column, so its zero-based Index() is 2; inserting a column before it breaks the check in
  // the FieldProperties tests.
  ds->FieldDefs().Add(u"I", ftInteger);
  ds->FieldDefs().Add(u"SI", ftSmallint);
  ds->FieldDefs().Add(u"W", ftWord);
  ds->FieldDefs().Add(u"L", ftLargeint);
  ds->FieldDefs().Add(u"F", ftFloat);
  ds->FieldDefs().Add(u"B", ftBCD);
  ds->FieldDefs().Add(u"D", ftDate);
  ds->FieldDefs().Add(u"T", ftTime);
  ds->FieldDefs().Add(u"DT", ftDateTime);
  ds->FieldDefs().Add(u"BO", ftBoolean);
  ds->CreateDataSet();
  // The new row starts with null fields and accepts writes, so a test can set a field at once, and
  // IsNull() after a refused write shows that nothing got in.
  ds->Append();
  return ds;
}

enum class Raises { Nothing, DatabaseError, ConvertError, VariantCastError };

struct WriteCase {
  // Becomes part of the gtest name, so it must be unique within the table and hold only letters,
  // digits and underscores.
  const char* name;
  const char16_t* field;
  // One setter call with its argument already bound, which lets a single test body run
  // SetAsString, SetAsInteger, SetValue and the others.
  std::function<void(TField&)> write;
  Raises raises;
  const char16_t* expected;  // AsString afterwards, or the error message
};

// 5 March 2024, 14:07:09.045. Both the date and the time part are non-zero, so D and T each have
// something to drop and DT has both to keep. The 45 milliseconds do not show in the expected
// texts.
const rtl::TDateTime kInstant = rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 45);

class FieldWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FieldWrites, StoreOrRaise) {
  const WriteCase& c = GetParam();
  auto ds = MakeAllTypes();
  TField& f = *ds->FieldByName(c.field);
  try {
    c.write(f);
    // Reached only when the write raised nothing. If an exception was expected, the ASSERT leaves
    // the test here, so the field's text is not compared with what is really an error message.
    ASSERT_EQ(c.raises, Raises::Nothing) << "nothing raised";
    EXPECT_EQ(rtl::ToUtf8(f.AsString()), rtl::ToUtf8(c.expected));
    // Skips the IsNull() check at the end, which applies to refused writes only.
    return;
  } catch (const rtl::EDatabaseError& e) {
    // EXPECT and not ASSERT, so that with the wrong class the message and the null check are still
    // reported. An exception of a class not caught here escapes the body, which gtest counts as a
    // failure.
    EXPECT_EQ(c.raises, Raises::DatabaseError);
    EXPECT_EQ(rtl::ToUtf8(e.Message()), rtl::ToUtf8(c.expected));
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(c.raises, Raises::ConvertError);
    EXPECT_EQ(rtl::ToUtf8(e.Message()), rtl::ToUtf8(c.expected));
  } catch (const rtl::EVariantTypeCastError& e) {
    EXPECT_EQ(c.raises, Raises::VariantCastError);
    EXPECT_EQ(rtl::ToUtf8(e.Message()), rtl::ToUtf8(c.expected));
  }
  EXPECT_TRUE(f.IsNull()) << "a refused value must not be stored";
}

// The returned setter keeps the pointer and not a copy of the text, so s must outlive the test
// run, as string literals do.
auto Str(const char16_t* s) {
  return [s](TField& f) { f.SetAsString(s); };
}
auto Int(rtl::Integer v) {
  return [v](TField& f) { f.SetAsInteger(v); };
}
auto Flt(double v) {
  return [v](TField& f) { f.SetAsFloat(v); };
}
auto Bool(bool v) {
  return [v](TField& f) { f.SetAsBoolean(v); };
}
auto Date(rtl::TDateTime v) {
  return [v](TField& f) { f.SetAsDateTime(v); };
}
// Holds its own copy of the variant. SetValue is the one setter here whose bad text can end in the
// variant cast error.
auto Var(Variant v) {
  return [v](TField& f) { f.SetValue(v); };
}

constexpr auto kOk = Raises::Nothing;
constexpr auto kDb = Raises::DatabaseError;

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldWrites,
    ::testing::Values(
        WriteCase{"StringKeepsSizeCharacters", u"S", Str(u"abcdefg"), kOk, u"abcde"},
        WriteCase{"StringFromInteger", u"S", Int(12), kOk, u"12"},
        WriteCase{"StringFromFloat", u"S", Flt(1.5), kOk, u"1,5"},
        WriteCase{"StringFromBoolean", u"S", Bool(true), kOk, u"T"},
        WriteCase{"IntegerFromText", u"I", Str(u"42"), kOk, u"42"},
        WriteCase{"IntegerFromBadText", u"I", Str(u"4x"), kDb,
                  u"'4x' is not a valid integer value for field 'I'"},
        WriteCase{"IntegerFromFloatRoundsToEven", u"I", Flt(2.5), kOk, u"2"},
        WriteCase{"IntegerFromFloatRoundsUp", u"I", Flt(3.5), kOk, u"4"},
        WriteCase{"IntegerFromDate", u"I", Date(kInstant), kDb, u"Cannot access field 'I' as type DateTime"},
        WriteCase{"IntegerFromBoolean", u"I", Bool(true), kDb, u"Cannot access field 'I' as type Boolean"},
        WriteCase{"IntegerFromTextVariant", u"I", Var(Variant(u"15")), kOk, u"15"},
        WriteCase{"IntegerFromBadTextVariant", u"I", Var(Variant(u"abc")), Raises::VariantCastError,
                  u"Could not convert variant of type (OleStr) into type (Integer)"},
        WriteCase{"SmallintRange", u"SI", Str(u"70000"), kDb,
                  u"70000 is not a valid value for field 'SI'. The allowed range is -32768 to 32767"},
        WriteCase{"SmallintInRange", u"SI", Int(-32768), kOk, u"-32768"},
        WriteCase{"WordRange", u"W", Int(-1), kDb,
                  u"-1 is not a valid value for field 'W'. The allowed range is 0 to 65535"},
        WriteCase{"Largeint", u"L", Str(u"9000000000"), kOk, u"9000000000"},
        WriteCase{"FloatFromLocaleText", u"F", Str(u"12,5"), kOk, u"12,5"},
        WriteCase{"FloatFromPointText", u"F", Str(u"12.5"), kDb,
                  u"'12.5' is not a valid floating point value for field 'F'"},
        WriteCase{"FloatFromBoolean", u"F", Bool(false), kDb, u"Cannot access field 'F' as type Boolean"},
        WriteCase{"BcdKeepsFourDecimals", u"B", Str(u"12,34567"), kOk, u"12,3457"},
        WriteCase{"DateFromText", u"D", Str(u"05/03/2024"), kOk, u"05/03/2024"},
        WriteCase{"DateFromBadText", u"D", Str(u"31/02/2024"), Raises::ConvertError,
                  u"'31/02/2024' is not a valid date"},
        WriteCase{"DateDropsTheTime", u"D", Date(kInstant), kOk, u"05/03/2024"},
        WriteCase{"TimeDropsTheDate", u"T", Date(kInstant), kOk, u"14:07:09"},
        WriteCase{"DateTimeKeepsBoth", u"DT", Date(kInstant), kOk, u"05/03/2024 14:07:09"},
        WriteCase{"DateTimeFromTextVariant", u"DT", Var(Variant(u"05/03/2024 14:07")), kOk,
                  u"05/03/2024 14:07:00"},
        WriteCase{"BooleanFromPrefix", u"BO", Str(u"t"), kOk, u"True"},
        WriteCase{"BooleanFromLowerWord", u"BO", Str(u"false"), kOk, u"False"},
        WriteCase{"BooleanFromBadText", u"BO", Str(u"si"), kDb,
                  u"'si' is not a valid boolean value for field 'BO'"},
        WriteCase{"BooleanFromNumberVariant", u"BO", Var(Variant(1)), kOk, u"True"},
        WriteCase{"BooleanFromInteger", u"BO", Int(1), kDb, u"Cannot access field 'BO' as type Integer"},
        WriteCase{"EmptyTextClearsANumber", u"I", Str(u""), kOk, u""},
        WriteCase{"NullVariantClears", u"S", Var(Variant::Null()), kOk, u""}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(FieldReads, ConversionsAndTheirErrors) {
  auto ds = MakeAllTypes();
  ds->FieldByName(u"S")->SetAsString(u"abc");
  ds->FieldByName(u"I")->SetAsInteger(7);
  ds->FieldByName(u"D")->SetAsDateTime(kInstant);
  ds->FieldByName(u"F")->SetAsFloat(2.75);
  // The reads below run on the posted row, no longer on the one being inserted.
  ds->Post();

  // Reading bad text raises EConvertError, while writing bad text to an integer field raises
  // EDatabaseError.
  EXPECT_THROW(ds->FieldByName(u"S")->AsInteger(), rtl::EConvertError);
  // Text that is no boolean reads as False, with no error.
  EXPECT_FALSE(ds->FieldByName(u"S")->AsBoolean());
  EXPECT_EQ(ds->FieldByName(u"I")->AsFloat(), 7.0);
  EXPECT_EQ(ds->FieldByName(u"I")->AsString(), u"7");
  // 2.75 is rounded to 3; cutting off the decimals would give 2.
  EXPECT_EQ(ds->FieldByName(u"F")->AsInteger(), 3);
  // Days since 30 December 1899. The value is whole because D dropped the time when it was
  // written; with 14:07:09 kept it would be about 45356.588.
  EXPECT_EQ(ds->FieldByName(u"D")->AsFloat(), 45356.0);
  EXPECT_EQ(ds->FieldByName(u"D")->Value().VarType(), ole::varDate);
  EXPECT_EQ(ds->FieldByName(u"I")->Value().VarType(), ole::varInteger);
  try {
    // The same field that converts to a float refuses to be read as an integer.
    ds->FieldByName(u"D")->AsInteger();
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Cannot access field 'D' as type Integer");
  }
  // Null fields read as the type's empty value; their variant is Null.
  TField& l = *ds->FieldByName(u"L");
  EXPECT_TRUE(l.IsNull());
  EXPECT_EQ(l.AsInteger(), 0);
  EXPECT_EQ(l.AsString(), u"");
  EXPECT_TRUE(l.Value().IsNull());
  EXPECT_FALSE(ds->FieldByName(u"BO")->AsBoolean());
  // Lower case marks a null memo; one that holds text shows "(MEMO)", as the next test checks.
  EXPECT_EQ(ds->FieldByName(u"M")->DisplayText(), u"(memo)");
}

// A plain TEST that only shares its suite name with the fixture above; the table's runs are listed
// under Cases/FieldWrites. M was defined without a size, so its text is not cut the way that of S
// is.
TEST(FieldWrites, MemoKeepsLongText) {
  auto ds = MakeAllTypes();
  const std::u16string text(5000, u'x');
  ds->FieldByName(u"M")->SetAsString(text);
  EXPECT_EQ(ds->FieldByName(u"M")->AsString(), text);
  EXPECT_EQ(ds->FieldByName(u"M")->DisplayText(), u"(MEMO)");
}

TEST(FieldEvents, ValidateSeesTheNewValueAndMayRefuseIt) {
  auto ds = MakeAllTypes();
  TField& f = *ds->FieldByName(u"I");
  std::vector<std::u16string> log;
  // The handler reads the new value through the sender before it is final. Throwing from here is
  // how it refuses the write, and the exception reaches the caller of SetAsInteger.
  f.OnValidate = [&](TField* sender) {
    log.push_back(u"validate " + sender->AsString());
    if (sender->AsInteger() < 0) throw rtl::EDatabaseError(u"negativo");
  };
  f.OnChange = [&](TField* sender) { log.push_back(u"change " + sender->AsString()); };
  f.SetAsInteger(5);
  EXPECT_THROW(f.SetAsInteger(-1), rtl::EDatabaseError);
  EXPECT_EQ(f.AsInteger(), 5);
  // OnValidate runs before OnChange, and the refused -1 leaves a "validate" entry without a
  // "change" one.
  EXPECT_EQ(log, (std::vector<std::u16string>{u"validate 5", u"change 5", u"validate -1"}));
}

TEST(FieldEvents, HandlersSeeTheTagRaisedByTheWriter) {
  // The lookup dialog raises a destination field's Tag while it writes it.
  auto ds = MakeAllTypes();
  TField& f = *ds->FieldByName(u"S");
  f.SetTag(7);
  int seen = 0;
  // Reads the Tag at the moment of the write, so it sees 7 + 1000 = 1007 although the Tag is back
  // at 7 by the time seen is checked.
  f.OnChange = [&](TField* sender) { seen = sender->Tag(); };
  f.SetTag(f.Tag() + 1000);
  f.SetAsString(u"x");
  f.SetTag(7);
  EXPECT_EQ(seen, 1007);
}

TEST(FieldProperties, DisplayLabelDefaultsToTheNameAndNamesTheFieldInMessages) {
  auto ds = MakeAllTypes();
  // Lower case on purpose: the lookup ignores case, while FieldName() still gives the name as it
  // was defined.
  TField& f = *ds->FieldByName(u"i");
  EXPECT_EQ(f.FieldName(), u"I");
  EXPECT_EQ(f.DisplayLabel(), u"I");
  f.SetDisplayLabel(u"Código");
  EXPECT_EQ(f.DisplayLabel(), u"Código");
  try {
    f.SetAsString(u"x");
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    // Once a label is set, messages quote it in place of the field name.
    EXPECT_EQ(e.Message(), u"'x' is not a valid integer value for field 'Código'");
  }
  EXPECT_TRUE(f.Visible());
  // Eleven characters are enough for the longest 32-bit integer, -2147483648.
  EXPECT_EQ(f.DisplayWidth(), 11);
  EXPECT_EQ(ds->FieldByName(u"S")->DisplayWidth(), 5);
  EXPECT_EQ(f.Index(), 2);
}

TEST(FieldProperties, ReadOnlyFieldRefusesWrites) {
  auto ds = MakeAllTypes();
  TField& f = *ds->FieldByName(u"S");
  // The row is in insert mode, so the refusal can only come from the field's own flag.
  f.SetReadOnly(true);
  try {
    f.SetAsString(u"x");
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'S' cannot be modified");
  }
}

TEST(PersistentFields, BindByNameAndKeepTheirSettingsAcrossClose) {
  TClientDataSet ds;
  // The reference is used up to the end of the test: the field object must survive Close() and the
  // reload, which the pointer comparison below confirms.
  TField& name = ds.AddField(u"NOM", ftString, 3);
  name.SetDisplayLabel(u"Nombre");
  ds.AddField(u"COD", ftInteger, 0, true);
  ds.CreateDataSet();  // structure from the fields
  EXPECT_EQ(ds.FieldDefs().Count(), 2);
  ds.Append();
  ds.FieldByName(u"cod")->SetAsInteger(1);
  name.SetAsString(u"Roberto");
  ds.Post();
  EXPECT_EQ(name.AsString(), u"Rob");
  // Taken before Close(), after which the fields have no row to read and name is null.
  const rtl::String xml = ds.XMLData();
  ds.Close();
  EXPECT_EQ(ds.FieldCount(), 2);
  EXPECT_TRUE(name.IsNull());
  // Opens the data set again and binds the packet's columns to the existing fields by name. The
  // label stays because it belongs to the field and not to the data.
  ds.SetXMLData(xml);
  EXPECT_EQ(&name, ds.FieldByName(u"NOM"));
  EXPECT_EQ(name.AsString(), u"Rob");
  EXPECT_EQ(name.DisplayLabel(), u"Nombre");
  EXPECT_THROW(ds.AddField(u"X", ftInteger), rtl::EDatabaseError);  // open
}

}  // namespace
}  // namespace data
