/*
 * Exercises a list of strings that also works as lines of text, a sorted set, comma-separated text
 * and name=value pairs. Most tests fill a list through one of these forms and compare its whole
 * content, in order, through a shared helper. Several settings change what later calls do: case
 * sensitivity affects searching, while sorting and the duplicates policy decide where Add puts an
 * item or whether it takes it at all.
 */
#include "platform/rtl/string_list.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"

using namespace rtl;

namespace {

// Copies the items into a vector so that one comparison checks count, content and order together.
std::vector<String> Items(const TStringList& list) { return {list.begin(), list.end()}; }

TEST(StringList, AddInsertDeleteKeepOrder) {
  TStringList list;
  EXPECT_EQ(list.Add(u"uno"), 0);
  EXPECT_EQ(list.Add(u"tres"), 1);
  list.Insert(1, u"dos");
  list.Insert(3, u"cuatro");  // at Count: appends
  EXPECT_EQ(Items(list), (std::vector<String>{u"uno", u"dos", u"tres", u"cuatro"}));
  list.Delete(0);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], u"dos");
  list.SetStrings(0, u"DOS");
  EXPECT_EQ(list.Strings(0), u"DOS");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, BadIndexRaisesListErrorWithTheIndex) {
  TStringList list;
  list.Add(u"a");
  // The lambdas capture nothing, so they convert to plain function pointers and calls of different
  // shapes fit in one table.
  const struct {
    void (*call)(TStringList&);
    StringView message;
  } cases[] = {
      {[](TStringList& l) { l.Strings(1); }, u"List index out of bounds (1)"},
      {[](TStringList& l) { l.Strings(-1); }, u"List index out of bounds (-1)"},
      {[](TStringList& l) { l.Delete(1); }, u"List index out of bounds (1)"},
      {[](TStringList& l) { l.Insert(2, u"x"); }, u"List index out of bounds (2)"},
      {[](TStringList& l) { l.SetStrings(5, u"x"); }, u"List index out of bounds (5)"},
  };
  for (const auto& c : cases) {
    try {
      c.call(list);
      ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // The failed calls must have left the list as it was, with its single item.
  EXPECT_EQ(list.Count(), 1);
}

TEST(StringList, IndexOfIgnoresCaseUnlessCaseSensitive) {
  TStringList list;
  list.SetText(u"COD_EMPR\r\nNom_Empl\r\nnom_empl\r\n");
  // Without case sensitivity the first match wins, which is Nom_Empl at 1; the exact spelling at 2
  // is found only after the switch.
  EXPECT_EQ(list.IndexOf(u"nom_empl"), 1);
  EXPECT_EQ(list.IndexOf(u"otro"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf(u"nom_empl"), 2);
}

TEST(StringList, TextJoinsWithCrLfAndSplitsAnyLineBreak) {
  TStringList list;
  // CR LF together is one break, and a lone LF or CR is one as well. Text then ends the last line
  // with CR LF too, although the source had no break after d.
  list.SetText(u"a\r\nb\nc\rd");
  EXPECT_EQ(Items(list), (std::vector<String>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(list.Text(), u"a\r\nb\r\nc\r\nd\r\n");
  list.SetText(u"x\r\n\r\ny\r\n");  // an empty line stays, the final break adds none
  EXPECT_EQ(Items(list), (std::vector<String>{u"x", u"", u"y"}));
  list.SetText(u"");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), u"");
}

TEST(StringList, SortedListsKeepOrderAndApplyTheDuplicatesPolicy) {
  TStringList list;
  list.SetText(u"b\na\nc");
  // Turning sorting on reorders the items already present, not just those added later.
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (std::vector<String>{u"a", u"b", u"c"}));
  EXPECT_EQ(list.Add(u"B"), -1);  // dupIgnore, and the comparison ignores case
  // The index returned is where the item landed: bb goes between b and c, at 2, which moves c to 3
  // for the Find below.
  EXPECT_EQ(list.Add(u"bb"), 2);
  int index = 0;
  EXPECT_TRUE(list.Find(u"C", index));
  EXPECT_EQ(index, 3);
  // A sorted list refuses a position chosen by the caller, since that could break the order Find
  // relies on.
  EXPECT_THROW(list.Insert(0, u"z"), EListError);
  list.SetDuplicates(TDuplicates::dupError);
  try {
    list.Add(u"a");
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), u"String list does not allow duplicates");
  }
  list.SetDuplicates(TDuplicates::dupAccept);
  list.Add(u"a");
  EXPECT_EQ(Items(list), (std::vector<String>{u"a", u"a", u"b", u"bb", u"c"}));
}

TEST(StringList, CommaTextQuotesWhatNeedsIt) {
  TStringList list;
  list.Add(u"uno");
  list.Add(u"dos tres");
  list.Add(u"say \"hi\"");
  list.Add(u"");
  // Items with a blank or a quote are wrapped in quotes, and inner quotes are doubled. The empty
  // last item leaves just a trailing comma, which SetCommaText must read back as a fourth item.
  EXPECT_EQ(list.CommaText(), u"uno,\"dos tres\",\"say \"\"hi\"\"\",");
  TStringList back;
  back.SetCommaText(list.CommaText());
  EXPECT_EQ(Items(back), Items(list));
  back.SetCommaText(u"a b,c");  // unquoted blanks separate too
  EXPECT_EQ(Items(back), (std::vector<String>{u"a", u"b", u"c"}));
}

TEST(StringList, ValuesOfNameValueLines) {
  TStringList list;
  list.SetText(u"SERVER=app01\nPORT=8080\nEMPTY=");
  EXPECT_EQ(list.Values(u"port"), u"8080");
  EXPECT_EQ(list.Values(u"EMPTY"), u"");
  // A missing name and an empty value look the same through Values, so callers that must tell them
  // apart need another call such as IndexOfName.
  EXPECT_EQ(list.Values(u"missing"), u"");
  EXPECT_EQ(list.IndexOfName(u"server"), 0);
}

}  // namespace
