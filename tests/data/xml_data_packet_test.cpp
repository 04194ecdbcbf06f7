// XML data packets: a packet as another module sends it, the round trip of every type and of
// the change log, and packets that must be refused without touching the data set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/employees.h"
#include "platform/data/xml_data_packet.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

namespace data {
namespace {

using ole::Variant;
using test::Codes;
using test::MakeEmployees;

// The error list another module hands to CopiarErrores: a memo TEX_EROR with line breaks,
// markup and accents, written with the platform's escapes and a provider's WIDTH on the memo.
constexpr char kErrorPacket[] =
    "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n"
    "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"TEX_EROR\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"8\"/>"
    "</FIELDS><PARAMS CHANGE_LOG=\"1 0 4 2 0 4\"/></METADATA><ROWDATA>"
    "<ROW RowState=\"4\" TEX_EROR=\"&lt;b&gt;15:&lt;/b&gt;  Empleado sin cuenta&#13;&#10;segunda "
    "l&#237;nea\"/>"
    "<ROW RowState=\"4\" TEX_EROR=\"Divisi&#243;n por cero\"/>"
    "<ROW RowState=\"4\"/>"
    "</ROWDATA></DATAPACKET>";

TEST(XmlDataPacket, ReadsAnErrorListAsAnotherModuleSendsIt) {
  TClientDataSet aux;
  aux.SetXMLData(rtl::FromUtf8(kErrorPacket));
  ASSERT_EQ(aux.RecordCount(), 3);
  TField& text = *aux.FieldByName(u"TEX_EROR");
  // The pair "bin.hex" and SUBTYPE "Text" makes a memo. WIDTH 8 does not limit it: the text read
  // next is far longer.
  EXPECT_EQ(text.DataType(), ftMemo);
  // The line break survives because the packet writes it as &#13;&#10;. A raw one inside an
  // attribute would be turned into blanks by an XML parser's normalization. The two blanks after
  // the markup are kept as well.
  EXPECT_EQ(text.AsString(), u"<b>15:</b>  Empleado sin cuenta\r\nsegunda línea");
  aux.Next();
  EXPECT_EQ(text.AsString(), u"División por cero");
  aux.Next();
  // The third ROW has no TEX_EROR attribute, and a missing attribute is read as null, not as empty
  // text.
  EXPECT_TRUE(text.IsNull());
  EXPECT_EQ(aux.ChangeCount(), 3);  // three inserted rows in the change log
}

TEST(XmlDataPacket, CopiedIntoTheErrorListTheSizeCutsLongTexts) {
  // CdsRptErrores keeps TXT_ERRO as a string of 1024 characters.
  const std::string longText(1500, 'x');
  // Has no XML declaration and no RowState, and both may be left out.
  const std::string packet =
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"TEX_EROR\" fieldtype=\"bin.hex\" "
      "SUBTYPE=\"WideText\"/></FIELDS></METADATA><ROWDATA><ROW TEX_EROR=\"" +
      longText + "\"/></ROWDATA></DATAPACKET>";
  TClientDataSet aux;
  std::istringstream in(packet);
  // Reads the bytes from a stream, where the other tests mostly pass a string to SetXMLData.
  aux.LoadFromStream(in);
  TClientDataSet list;
  list.FieldDefs().Add(u"TXT_ERRO", ftString, 1024);
  list.CreateDataSet();
  // First() makes the walk independent of where loading left the cursor; Next() past the last row
  // sets Eof() and ends it.
  for (aux.First(); !aux.Eof(); aux.Next()) {
    list.Append();
    // Copying through the string setter cuts the 1500 characters to 1024 without raising, so one
    // long message does not stop the copy.
    list.FieldByName(u"TXT_ERRO")->SetAsString(aux.FieldByName(u"TEX_EROR")->AsString());
    list.Post();
  }
  // "WideText" gives the wide memo type where "Text" gives ftMemo.
  EXPECT_EQ(aux.FieldByName(u"TEX_EROR")->DataType(), ftWideMemo);
  EXPECT_EQ(list.FieldByName(u"TXT_ERRO")->AsString().size(), 1024u);
}

TEST(XmlDataPacket, EveryTypeSurvivesTheRoundTrip) {
  TClientDataSet ds;
  // Each value is one that a careless writer or reader would spoil: markup and quotes, a trailing
  // blank, line breaks and a tab, a character outside the 16-bit range, the limits of Smallint,
  // Integer and Word, a float that needs 17 digits, dates before day zero of the platform, and
  // bytes 0 and 255 in a blob. The last two columns test names: one with blanks, which XML does
  // not allow, and one equal to the packet's own RowState attribute.
  const struct {
    const char16_t* name;
    TFieldType type;
    int size;
    Variant value;
  } columns[] = {
      {u"S", ftString, 10, Variant(u"a\"b<c>&'d")},
      {u"FC", ftFixedChar, 3, Variant(u"AB ")},
      {u"WS", ftWideString, 4, Variant(u"ñandú")},
      {u"M", ftMemo, 0, Variant(u"línea 1\r\nlínea 2\ttab")},
      {u"WM", ftWideMemo, 0, Variant(u"中文 😀")},
      {u"SI", ftSmallint, 0, Variant(rtl::SmallInt(-32768))},
      {u"I", ftInteger, 0, Variant(2147483647)},
      {u"L", ftLargeint, 0, Variant(rtl::Int64(-9000000000))},
      {u"W", ftWord, 0, Variant(65535)},
      {u"F", ftFloat, 0, Variant(0.1 + 0.2)},
      {u"C", ftCurrency, 0, Variant(1234.56)},
      {u"B", ftBCD, 0, Variant(rtl::Currency{-123456789})},
      {u"FB", ftFMTBcd, 0, Variant(1e-300)},
      {u"D", ftDate, 0, ole::VarFromDateTime(rtl::EncodeDate(1, 1, 1))},
      {u"T", ftTime, 0, ole::VarFromDateTime(rtl::EncodeTime(23, 59, 59, 999))},
      {u"DT", ftDateTime, 0, ole::VarFromDateTime(rtl::EncodeDateTime(1850, 7, 14, 17, 8, 45, 123))},
      {u"TS", ftTimeStamp, 0, ole::VarFromDateTime(rtl::EncodeDateTime(2024, 3, 5, 0, 0, 0, 0))},
      {u"BO", ftBoolean, 0, Variant(true)},
      {u"BL", ftBlob, 0, Variant(std::u16string{u'\x00', u'\xff', u'A', u'\x80', u'\x01'})},
      {u"Nombre con blancos", ftString, 5, Variant(u"x")},
      {u"RowState", ftInteger, 0, Variant(3)},
  };
  for (const auto& c : columns) ds.FieldDefs().Add(c.name, c.type, c.size, c.type == ftInteger);
  ds.CreateDataSet();
  ds.Append();
  for (const auto& c : columns) ds.FieldByName(c.name)->SetValue(c.value);
  ds.Post();
  ds.Append();  // a second row with nothing but the required field
  ds.FieldByName(u"I")->SetAsInteger(0);
  ds.FieldByName(u"RowState")->SetAsInteger(0);
  ds.Post();

  TClientDataSet copy;
  copy.SetXMLData(ds.XMLData());
  ASSERT_EQ(copy.RecordCount(), 2);
  // Compares the definitions as a whole. It is an ASSERT because the loop below looks the same
  // names up in copy.
  ASSERT_EQ(copy.FieldDefs(), ds.FieldDefs());
  // ds still stands on its second row after the last Post, while copy stands on its first.
  ds.First();
  for (const auto& c : columns) {
    SCOPED_TRACE(rtl::ToUtf8(c.name));
    const Variant got = copy.FieldByName(c.name)->Value();
    // Expected values come from ds and not from the table, since storing may already change them:
    // WS has size 4 and is given the five characters of "ñandú". The round trip has to keep what
    // was stored.
    EXPECT_EQ(got.VarType(), ds.FieldByName(c.name)->Value().VarType());
    EXPECT_EQ(copy.FieldByName(c.name)->AsString(), ds.FieldByName(c.name)->AsString());
  }
  // Compared as a number, bit for bit, because the display text checked in the loop could hide a
  // lost last digit: the sum is 0.30000000000000004, not 0.3.
  EXPECT_EQ(copy.FieldByName(u"F")->AsFloat(), 0.1 + 0.2);
  copy.Next();
  // Fields left unset in the second row come back as null and not as empty text or an empty blob.
  EXPECT_TRUE(copy.FieldByName(u"S")->IsNull());
  EXPECT_TRUE(copy.FieldByName(u"BL")->IsNull());
  EXPECT_EQ(copy.FieldByName(u"I")->AsInteger(), 0);
}

TEST(XmlDataPacket, MadeUpAttributeNamesNeverCollide) {
  // A field whose name is not an XML name gets a made-up attrname; another field may already
  // be called that.
  TClientDataSet ds;
  // F1_ and F2_ stand on either side of the name with blanks, so a clash is tried both with a
  // field defined before it and with one defined after it.
  ds.FieldDefs().Add(u"F1_", ftInteger);
  ds.FieldDefs().Add(u"Nombre Largo", ftInteger);
  ds.FieldDefs().Add(u"F2_", ftInteger);
  ds.CreateDataSet();
  ds.Append();
  // Each column gets its own number, 10, 11 and 12, so two attributes that were mixed up or merged
  // would show in the reads below.
  for (int i = 0; i < 3; ++i) ds.Fields()[i]->SetAsInteger(i + 10);
  ds.Post();
  TClientDataSet copy;
  copy.SetXMLData(ds.XMLData());
  EXPECT_EQ(copy.FieldByName(u"F1_")->AsInteger(), 10);
  EXPECT_EQ(copy.FieldByName(u"Nombre Largo")->AsInteger(), 11);
  EXPECT_EQ(copy.FieldByName(u"F2_")->AsInteger(), 12);
}

TEST(XmlDataPacket, WritesThePlatformEncodings) {
  TClientDataSet ds;
  ds.FieldDefs().Add(u"D", ftDate);
  ds.FieldDefs().Add(u"DT", ftDateTime);
  ds.FieldDefs().Add(u"N", ftFloat);
  ds.FieldDefs().Add(u"MEMO", ftMemo);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(u"D")->SetAsDateTime(rtl::EncodeDate(2019, 4, 25));
  ds.FieldByName(u"DT")->SetAsDateTime(rtl::EncodeDateTime(2008, 7, 14, 17, 8, 45, 0));
  ds.FieldByName(u"N")->SetAsFloat(1234.5);
  ds.Post();
  // An appended row counts as a change until the log is merged. The ROW element expected below
  // begins directly with its first field, with no RowState.
  ds.MergeChangeLog();
  // Searched as text, not loaded back, because a matching mistake in the writer and the reader
  // would cancel out in a round trip.
  const std::string xml = rtl::ToUtf8(ds.XMLData());
  EXPECT_NE(xml.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"), std::string::npos);
  EXPECT_NE(xml.find("<DATAPACKET Version=\"2.0\">"), std::string::npos);
  EXPECT_NE(xml.find("<FIELD attrname=\"D\" fieldtype=\"date\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<FIELD attrname=\"MEMO\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"), std::string::npos);
  // Attributes follow the order of the definitions, and the null MEMO is left out. The
  // milliseconds follow the seconds without a separator, so 45 seconds and 0 milliseconds read
  // "45000". The float has a decimal point although the locale's texts use a comma.
  EXPECT_NE(xml.find("<ROW D=\"20190425\" DT=\"20080714T17:08:45000\" N=\"1234.5\"/>"), std::string::npos)
      << xml;
}

TEST(XmlDataPacket, TheChangeLogSurvivesSaveAndLoad) {
  auto ds = MakeEmployees();  // five rows, no changes
  // One change of each kind follows: row 1 is modified, row 2 deleted and row 6 inserted, which
  // makes the count of 3.
  ds->Edit();
  ds->FieldByName(u"NOM_EMPL")->SetAsString(u"Ana María");
  ds->Post();
  ds->Next();
  ds->Delete();  // code 2
  ds->Append();
  ds->FieldByName(u"COD_EMPL")->SetAsInteger(6);
  ds->Post();
  ASSERT_EQ(ds->ChangeCount(), 3);

  // A fixed name in the temporary directory, so two runs at the same time would share the file.
  const auto path = std::filesystem::temp_directory_path() / "data_tests_change_log.xml";
  ds->SaveToFile(rtl::FromUtf8(path.string()));
  TClientDataSet copy;
  copy.LoadFromFile(rtl::FromUtf8(path.string()));
  // Can go at once: the loaded copy does not need the file for the checks that follow.
  std::filesystem::remove(path);

  // The deletion is still counted although row 2 is not among the visible codes, so the packet
  // must carry deleted rows too.
  EXPECT_EQ(copy.ChangeCount(), 3);
  EXPECT_EQ(Codes(copy), (std::vector<int>{1, 3, 4, 5, 6}));
  EXPECT_EQ(copy.FieldByName(u"NOM_EMPL")->AsString(), u"Ana María");
  // The copy stands on row 1, the edited one; Last() below goes to the inserted row 6.
  EXPECT_EQ(copy.UpdateStatus(), usModified);
  copy.Last();
  EXPECT_EQ(copy.UpdateStatus(), usInserted);
  copy.MergeChangeLog();
  EXPECT_EQ(copy.ChangeCount(), 0);
  TClientDataSet merged;
  // A packet written after the merge has the final rows and no log. Row 2 must not come back.
  merged.SetXMLData(copy.XMLData());
  EXPECT_EQ(merged.ChangeCount(), 0);
  EXPECT_EQ(Codes(merged), (std::vector<int>{1, 3, 4, 5, 6}));
}

struct BadPacket {
  const char* name;
  // Owned text, because most cases are joined from the two constants below and a piece of their
  // own.
  std::string xml;
  const char16_t* message;
};

// Defined above the table and the tests that join it. Its length of 44 characters counts: the
// "Truncated" case expects an error offset that is measured from the start of the packet.
const std::string kFieldsHead = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
const std::string kFieldsTail = "</FIELDS></METADATA>";

class MalformedPackets : public ::testing::TestWithParam<BadPacket> {};

// Tries each packet on an open data set and on a closed one. A load has to be all or nothing,
// whether it fails in the XML, in the field definitions or in a row's value.
TEST_P(MalformedPackets, AreRefusedAndTheDataSetKeepsItsRows) {
  const BadPacket& c = GetParam();
  auto ds = MakeEmployees();
  // Moves off the first row, so the check for code 2 below shows that the cursor was kept and not
  // just reset.
  ds->Next();
  try {
    ds->SetXMLData(rtl::FromUtf8(c.xml));
    // Goes on after the failure, so the state of the rows is reported as well.
    ADD_FAILURE() << "accepted";
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(rtl::ToUtf8(e.Message()), rtl::ToUtf8(c.message));
  }
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName(u"COD_EMPL")->AsInteger(), 2);
  EXPECT_EQ(Codes(*ds), (std::vector<int>{1, 2, 3, 4, 5}));

  TClientDataSet closed;  // a closed data set stays closed
  EXPECT_THROW(closed.SetXMLData(rtl::FromUtf8(c.xml)), rtl::EDatabaseError);
  EXPECT_FALSE(closed.Active());
  // Field definitions that were read before the error must not stay behind, as in "BadInteger",
  // where the FIELD itself is valid.
  EXPECT_EQ(closed.FieldDefs().Count(), 0);
}

// Offsets count characters from 0: "this is not xml" has 15, so the missing element is reported at
// its end. In "Truncated" the head takes 44 and the FIELD 36, so "</" starts at 80 and the wrong
// tag name at 82. Names differing only in case are duplicates. Values are checked against the
// declared type: 40000 is above Smallint's 32767, 2023 has no 29 February, and there is no hour
// 25. Booleans are strict, so "YES" is refused.
INSTANTIATE_TEST_SUITE_P(
    Packets, MalformedPackets,
    ::testing::Values(
        BadPacket{"NotXml", "this is not xml",
                  u"Invalid data packet: not well-formed XML (No document element found at offset 15)"},
        BadPacket{"Truncated", kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"i4\"/></FIE",
                  u"Invalid data packet: not well-formed XML (Start-end tags mismatch at offset 82)"},
        BadPacket{"Empty", "",
                  u"Invalid data packet: not well-formed XML (No document element found at offset 0)"},
        BadPacket{"OtherRoot", "<DATA/>", u"Invalid data packet: no DATAPACKET element"},
        BadPacket{"NoFields", "<DATAPACKET Version=\"2.0\"><ROWDATA/></DATAPACKET>",
                  u"Invalid data packet: no METADATA/FIELDS element"},
        BadPacket{"ZeroFields", kFieldsHead + kFieldsTail + "</DATAPACKET>",
                  u"Invalid data packet: it defines no fields"},
        BadPacket{"NoAttrName", kFieldsHead + "<FIELD fieldtype=\"i4\"/>" + kFieldsTail + "</DATAPACKET>",
                  u"Invalid data packet: a FIELD has no attrname"},
        BadPacket{"NoFieldType", kFieldsHead + "<FIELD attrname=\"A\"/>" + kFieldsTail + "</DATAPACKET>",
                  u"Invalid data packet: field 'A' has no fieldtype"},
        BadPacket{
            "UnknownType",
            kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"nested\"/>" + kFieldsTail + "</DATAPACKET>",
            u"Invalid data packet: field 'A' has the unsupported field type 'nested'"},
        BadPacket{"BadWidth",
                  kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"-3\"/>" + kFieldsTail +
                      "</DATAPACKET>",
                  u"Invalid data packet: field 'A' has the invalid WIDTH '-3'"},
        BadPacket{"DuplicateField",
                  kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"i4\"/>" +
                      "<FIELD attrname=\"a\" fieldtype=\"i4\"/>" + kFieldsTail + "</DATAPACKET>",
                  u"Invalid data packet: the field name 'a' appears twice"},
        BadPacket{"BadInteger",
                  kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"i4\"/>" + kFieldsTail +
                      "<ROWDATA><ROW A=\"12x\"/></ROWDATA></DATAPACKET>",
                  u"Invalid data packet: the value '12x' of field 'A' is not a valid Integer"},
        BadPacket{"SmallintOutOfRange",
                  kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"i2\"/>" + kFieldsTail +
                      "<ROWDATA><ROW A=\"40000\"/></ROWDATA></DATAPACKET>",
                  u"Invalid data packet: the value '40000' of field 'A' is not a valid Smallint"},
        BadPacket{"BadDate",
                  kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"date\"/>" + kFieldsTail +
                      "<ROWDATA><ROW A=\"20230229\"/></ROWDATA></DATAPACKET>",
                  u"Invalid data packet: the value '20230229' of field 'A' is not a valid Date"},
        BadPacket{
            "BadDateTime",
            kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"dateTime\"/>" + kFieldsTail +
                "<ROWDATA><ROW A=\"20230228T25:00:00000\"/></ROWDATA></DATAPACKET>",
            u"Invalid data packet: the value '20230228T25:00:00000' of field 'A' is not a valid DateTime"},
        BadPacket{"BadBoolean",
                  kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"boolean\"/>" + kFieldsTail +
                      "<ROWDATA><ROW A=\"YES\"/></ROWDATA></DATAPACKET>",
                  u"Invalid data packet: the value 'YES' of field 'A' is not a valid Boolean"},
        BadPacket{"BadBlob",
                  kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"bin.hex\" SUBTYPE=\"Binary\"/>" +
                      kFieldsTail + "<ROWDATA><ROW A=\"@@@\"/></ROWDATA></DATAPACKET>",
                  u"Invalid data packet: the value '@@@' of field 'A' is not a valid Blob"},
        BadPacket{"BadRowState",
                  kFieldsHead + "<FIELD attrname=\"A\" fieldtype=\"i4\"/>" + kFieldsTail +
                      "<ROWDATA><ROW RowState=\"x\" A=\"1\"/></ROWDATA></DATAPACKET>",
                  u"Invalid data packet: the RowState 'x' is not a number"}),
    [](const ::testing::TestParamInfo<BadPacket>& info) { return info.param.name; });

TEST(XmlDataPacket, APacketWithoutAColumnAPersistentFieldNeedsIsRefused) {
  // CopiarErrores loads into CdsRptErrorAux, whose one field is TEX_EROR.
  TClientDataSet aux;
  // Added by hand before opening, so the field is persistent and every later load has to supply a
  // column for it.
  aux.AddField(u"TEX_EROR", ftMemo);
  aux.CreateDataSet();
  aux.Append();
  aux.FieldByName(u"TEX_EROR")->SetAsString(u"anterior");
  aux.Post();
  // A valid packet in itself, with one column and one row; only its column name does not suit the
  // data set.
  const std::string other = kFieldsHead + "<FIELD attrname=\"MENSAJE\" fieldtype=\"string\" WIDTH=\"10\"/>" +
                            kFieldsTail + "<ROWDATA><ROW MENSAJE=\"x\"/></ROWDATA></DATAPACKET>";
  try {
    // Fails when the persistent field looks for its column, by which time the packet's own
    // definitions are already known. The checks below therefore cover the old definitions as well
    // as the old row.
    aux.SetXMLData(rtl::FromUtf8(other));
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Field 'TEX_EROR' not found");
  }
  EXPECT_EQ(aux.RecordCount(), 1);
  EXPECT_EQ(aux.FieldByName(u"TEX_EROR")->AsString(), u"anterior");
  EXPECT_EQ(aux.FieldDefs().Count(), 1);
  EXPECT_EQ(aux.FieldDefs()[0].Name(), u"TEX_EROR");
}

TEST(XmlDataPacket, DeclaredLatin1BytesAreDecoded) {
  // \xF1 is ñ in ISO-8859-1. The literal is split right after it because a hex escape takes in
  // every hex digit that follows, and the "a" of "España" is one.
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + kFieldsHead +
                             "<FIELD attrname=\"A\" fieldtype=\"string\" WIDTH=\"10\"/>" + kFieldsTail +
                             "<ROWDATA><ROW A=\"Espa\xF1"
                             "a\"/></ROWDATA></DATAPACKET>";
  // Given as bytes straight to the reader, so that the declared encoding decides how they are
  // decoded. Read as UTF-8, F1 followed by "a" would not be valid.
  const DataPacket packet = ReadXmlDataPacket(std::string_view(latin1));
  ASSERT_EQ(packet.rows.size(), 1u);
  EXPECT_EQ(packet.rows[0].values[0].AsString(), u"España");
}

TEST(XmlDataPacket, TextWithANulCharacterIsRefusedNotCut) {
  TClientDataSet ds;
  ds.FieldDefs().Add(u"M", ftMemo);
  ds.CreateDataSet();
  ds.Append();
  // The length is needed: "antes" is 5, the NUL 1 and "después" 7, 13 in all. Without it the
  // string would end at the NUL and the test would store plain "antes".
  ds.FieldByName(u"M")->SetAsString(std::u16string(u"antes\0después", 13));
  // The memo itself accepts the NUL. Only writing the packet refuses it, since XML 1.0 has no way
  // to write that character, not even as a reference.
  ds.Post();
  try {
    (void)ds.XMLData();
    FAIL();
  } catch (const rtl::EDatabaseError& e) {
    // Names the field, so the user can tell which value stopped the save.
    EXPECT_EQ(e.Message(),
              u"The value of field 'M' holds a NUL character, which an XML data packet cannot carry");
  }
}

TEST(XmlDataPacket, MissingFileRaisesAnInOutError) {
  TClientDataSet ds;
  // A file that cannot be opened raises the input/output error and not EDatabaseError, which
  // stands for bad content, so callers have to catch both.
  EXPECT_THROW(ds.LoadFromFile(u"/nonexistent/dir/packet.xml"), rtl::EInOutError);
  EXPECT_FALSE(ds.Active());
}

}  // namespace
}  // namespace data
