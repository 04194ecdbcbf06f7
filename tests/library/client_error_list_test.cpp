// The client-side error list: its writes, the message clean-up and code text they share, and the
// copy of errors from a data packet.
#include <gtest/gtest.h>

#include "library/UGnLibre.h"
#include "platform/rtl/exceptions.h"

namespace {

class ClientErrorList : public ::testing::Test {
 protected:
  // InicLog creates the list, so it must run before anything is written or Rows is called.
  void SetUp() override { lib_.InicLog(); }

  // Walks the list's own cursor from first to last and leaves it at the end, so a test that relies
  // on the current row must move it again afterwards.
  std::vector<std::u16string> Rows() {
    std::vector<std::u16string> rows;
    auto& list = *lib_.CdsRptErrores;
    for (list.First(); !list.Eof(); list.Next()) rows.push_back(list.FieldByName(u"TXT_ERRO")->AsString());
    return rows;
  }

  TDtmGnLibre lib_;
};

struct CleanCase {
  const char16_t* message;
  const char16_t* cleaned;
};

// Each parameter runs as a test of its own with a new list, which is why exactly one row is
// expected.
class MessageCleanUp : public ClientErrorList, public ::testing::WithParamInterface<CleanCase> {};

// Known tags go in any letter case, and so does the dbo. prefix wherever it stands in the text. A
// bracketed text that is not a known tag stays whole, even when it contains the words of one, as
// with [ODBC SQL Server Driver].
TEST_P(MessageCleanUp, RemovesOnlyTheDriverTags) {
  lib_.GrabarLogQ2Cli(GetParam().message);
  EXPECT_EQ(Rows(), std::vector<std::u16string>{GetParam().cleaned});
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessageCleanUp,
    ::testing::Values(CleanCase{u"[Microsoft][SQL Server]Invalid object name dbo.GN_DLOGE",
                                u"Invalid object name GN_DLOGE"},
                      CleanCase{u"[microsoft][sql server native client 11.0][SQL SERVER]Timeout", u"Timeout"},
                      CleanCase{u"[ODBC SQL Server Driver]Fallo", u"[ODBC SQL Server Driver]Fallo"},
                      CleanCase{u"[FireDAC][Phys][ODBC]Error", u"Error"},
                      CleanCase{u"DBO.tabla y dbo.otra", u"tabla y otra"},
                      CleanCase{u"[Phys] [Otro]  texto",
                                u"[Otro]  texto"},  // inner blanks stay, the list trims the ends
                      CleanCase{u"sin etiquetas", u"sin etiquetas"}));

// A code that reads as a number is written as a whole number: "007" becomes 7 and 12.6 rounds to
// 13, while "ABC" stays as it is. The message passes through the same tag removal as in
// GrabarLogQ2Cli.
TEST_F(ClientErrorList, GrabarLogCliWritesTheCodeInBoldAndTheTrimmedMessage) {
  struct Case {
    ole::Variant code;
    const char16_t* message;
    const char16_t* entry;
  };
  const Case cases[] = {
      {ole::Variant(rtl::Integer(15)), u"Falta el salario", u"<b>15:</b>  Falta el salario"},
      {ole::Variant(u"007"), u"  con blancos  ", u"<b>7:</b>  con blancos"},
      {ole::Variant(u"ABC"), u"[SQL Server]x", u"<b>ABC:</b>  x"},
      {ole::Variant(12.6), u"m", u"<b>13:</b>  m"},
  };
  for (const auto& c : cases) lib_.GrabarLogCli(c.code, c.message);
  std::vector<std::u16string> expected;
  for (const auto& c : cases) expected.push_back(c.entry);
  EXPECT_EQ(Rows(), expected);
  EXPECT_TRUE(lib_.gBoIndErro);
}

// The limit covers the whole entry, markup included. The prefix with its two blanks takes 11
// characters, so 1013 of the 1500 y remain.
TEST_F(ClientErrorList, EntriesAreCutAt1024Characters) {
  lib_.GrabarLogQ2Cli(std::u16string(1500, u'x'));
  lib_.GrabarLogCli(ole::Variant(rtl::Integer(1)), std::u16string(1500, u'y'));
  const auto rows = Rows();
  // The rows are indexed next, so a wrong count has to stop the test here.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], std::u16string(1024, u'x'));
  EXPECT_EQ(rows[1], u"<b>1:</b>  " + std::u16string(1024 - 11, u'y'));
}

TEST_F(ClientErrorList, InicLogEmptiesTheListAndClearsTheErrorFlag) {
  lib_.GrabarLogQ2Cli(u"uno");
  lib_.GrabarLogQ2Cli(u"dos");
  // Without this check the final EXPECT_FALSE would also pass if the flag had never been set.
  ASSERT_TRUE(lib_.gBoIndErro);
  lib_.InicLog();
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(lib_.gBoIndErro);
}

// A plain TEST is used because the fixture would call InicLog and so create the list.
TEST(ClientErrorListClosed, WritesBeforeTheListExistsFail) {
  TDtmGnLibre lib;
  EXPECT_THROW(lib.GrabarLogQ2Cli(u"x"), rtl::EDatabaseError);
  EXPECT_THROW(lib.GrabarLogCli(ole::Variant(rtl::Integer(1)), u"x"), rtl::EDatabaseError);
}

// A packet as a client data set with one memo field TEX_EROR writes it.
constexpr const char16_t* kErrores =
    uR"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="TEX_EROR" fieldtype="bin.hex" SUBTYPE="Text"/>
</FIELDS><PARAMS/></METADATA><ROWDATA>
<ROW TEX_EROR="Primer &lt;b&gt;error&lt;/b&gt;"/>
<ROW TEX_EROR="dos&#13;&#10;líneas"/>
</ROWDATA></DATAPACKET>)";

// Character references are decoded on the way: the escaped b tags come out as real markup and
// &#13;&#10; as a line break. Rows already in the list stay in front.
TEST_F(ClientErrorList, CopiarErroresAppendsEachRowOfThePacket) {
  lib_.GrabarLogQ2Cli(u"antes");
  lib_.CopiarErrores(kErrores);
  EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"antes", u"Primer <b>error</b>", u"dos\r\nlíneas"}));
  lib_.CopiarErrores(kErrores);  // the staging set starts empty every time
  // 1 + 2 + 2 = 5; had the first packet remained in the staging set, the second copy would have
  // added four rows and made 7.
  EXPECT_EQ(Rows().size(), 5u);
}

// The raw text is split inside the attribute value so that 2000 characters can be put in. Copied
// rows are held to the same 1024 characters as written ones.
TEST_F(ClientErrorList, CopiarErroresCutsLongTexts) {
  const std::u16string packet =
      uR"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="TEX_EROR" fieldtype="bin.hex" SUBTYPE="Text"/>
</FIELDS><PARAMS/></METADATA><ROWDATA><ROW TEX_EROR=")" +
      std::u16string(2000, u'z') + uR"("/></ROWDATA></DATAPACKET>)";
  lib_.CopiarErrores(packet);
  EXPECT_EQ(Rows(), std::vector<std::u16string>{std::u16string(1024, u'z')});
}

// Three kinds of bad packet are tried: XML that breaks off, text that is no XML, and a sound
// packet without the needed field. None of them may add or remove a row, so the two from the good
// packet remain.
TEST_F(ClientErrorList, CopiarErroresFailsClearlyAndKeepsWhatWasCopied) {
  lib_.CopiarErrores(kErrores);
  const std::u16string sinTexEror =
      uR"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="OTRO" fieldtype="string" WIDTH="10"/>
</FIELDS><PARAMS/></METADATA><ROWDATA><ROW OTRO="x"/></ROWDATA></DATAPACKET>)";
  for (const std::u16string& bad :
       {std::u16string(u"<DATAPACKET><METADATA>"), std::u16string(u"no es XML"), sinTexEror}) {
    try {
      lib_.CopiarErrores(bad);
      // ADD_FAILURE records the failure and goes on, so the remaining packets are still tried.
      ADD_FAILURE() << "no error";
    } catch (const rtl::EDatabaseError& e) {
      if (bad == sinTexEror) {
        // Only here is the text checked, because the error must name the field that is absent.
        EXPECT_NE(std::string(e.what()).find("TEX_EROR"), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_EQ(Rows().size(), 2u);
}

}  // namespace
