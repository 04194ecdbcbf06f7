/*
 * Pins down the memory layout and ownership rules of BSTR and of WideString, its owning wrapper.
 * Tests on the raw routines either release what they allocate with SysFreeString or pass it to a
 * WideString through Attach, which then owns it. The later tests carry one string between owners
 * by Detach, Attach, the address operator and moves, and check after each step which side still
 * holds it.
 */
#include "platform/ole/bstr.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

extern "C" unsigned int BstrFromC(void);

using ole::WideString;

namespace {

std::uint32_t BytePrefixOf(BSTR b) {
  std::uint32_t bytes = 0;
  // A BSTR points at its first character, so the length prefix is the four bytes before it.
  // Copying them out avoids reading an integer through a character pointer.
  std::memcpy(&bytes, reinterpret_cast<const char*>(b) - sizeof bytes, sizeof bytes);
  return bytes;
}

// A callee that hands back a new string through an out-parameter.
void ProduceInto(BSTR* out, const OLECHAR* text) { *out = SysAllocString(text); }

}  // namespace

TEST(Bstr, LayoutIsByteLengthThenTextThenNul) {
  BSTR b = SysAllocString(u"Año");
  ASSERT_NE(b, nullptr);
  // Three UTF-16 units of two bytes each make 6; the closing nul is not counted.
  EXPECT_EQ(BytePrefixOf(b), 6u);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(b[3], u'\0');
  EXPECT_EQ(std::u16string(b), u"Año");
  SysFreeString(b);
}

TEST(Bstr, LengthCountsEmbeddedNuls) {
  BSTR b = SysAllocStringLen(u"a\0b", 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  WideString owner;
  owner.Attach(b);
  // The expected text needs its length too, because the literal alone would end at the first nul
  // and give just "a".
  EXPECT_EQ(owner.ToString(), std::u16string(u"a\0b", 3));
}

TEST(Bstr, NullReadsAsEmpty) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
  const WideString none;
  EXPECT_EQ(none.c_bstr(), nullptr);
  EXPECT_EQ(none.ToString(), u"");
  EXPECT_TRUE(none.IsEmpty());
}

TEST(Bstr, LengthWithoutTextGivesZeros) {
  BSTR b = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 4u);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(b[i], u'\0');
  SysFreeString(b);
}

TEST(Bstr, LengthBeyondTheByteCountFailsWithoutReading) {
  // 0x80000000 characters take 2^32 bytes, one more than a 32-bit prefix can hold. The source has
  // a single character, so the length must be refused before copying starts.
  EXPECT_EQ(SysAllocStringLen(u"x", 0x80000000u), nullptr);
  EXPECT_EQ(SysAllocStringLen(u"x", 0xFFFFFFFFu), nullptr);
}

TEST(Bstr, RoutinesHaveCLinkage) {
  // Host programs find them by their plain names.
  for (const char* name : {"SysAllocString", "SysAllocStringLen", "SysFreeString", "SysStringLen"}) {
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  }
  EXPECT_EQ(BstrFromC(), 4u);
}

TEST(WideString, RoundTripsText) {
  const std::u16string text = u"Liquidación Insignias \U0001F600";
  const WideString w(text);
  EXPECT_EQ(w.ToString(), text);
  // The emoji is a surrogate pair and counts as two units on both sides.
  EXPECT_EQ(w.Length(), text.size());
  EXPECT_EQ(w.c_bstr()[text.size()], u'\0');
  // Empty text is a real, empty BSTR, so C callers can read it.
  const WideString empty(u"");
  ASSERT_NE(empty.c_bstr(), nullptr);
  EXPECT_EQ(empty.c_bstr()[0], u'\0');
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(WideString, DetachHandsOverAndAttachTakesOver) {
  WideString w(u"uno");
  BSTR detached = w.Detach();
  EXPECT_EQ(w.c_bstr(), nullptr);
  EXPECT_EQ(std::u16string(detached), u"uno");
  w.Attach(SysAllocString(u"dos"));
  w.Attach(detached);  // frees "dos"
  EXPECT_EQ(w.ToString(), u"uno");
  // Freeing the held string first would leave w pointing at released memory.
  w.Attach(w.c_bstr());  // the one already held stays
  EXPECT_EQ(w.ToString(), u"uno");
}

TEST(WideString, AddressOfServesAsOutParameter) {
  WideString w(u"viejo");
  ProduceInto(&w, u"nuevo");  // the old string is freed first
  EXPECT_EQ(w.ToString(), u"nuevo");
}

TEST(WideString, MovesTransferOwnership) {
  WideString a(u"a");
  WideString b(std::move(a));
  EXPECT_EQ(a.c_bstr(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(b.ToString(), u"a");
  WideString c(u"c");
  c = std::move(b);  // frees "c"
  EXPECT_EQ(c.ToString(), u"a");
  WideString& same = c;
  // A self-move must neither free the text nor leave c empty.
  c = std::move(same);
  EXPECT_EQ(c.ToString(), u"a");
}
