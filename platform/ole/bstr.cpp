#include "platform/ole/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

using ByteCount = std::uint32_t;

// The byte count sits just before the first code unit.
ByteCount* HeaderOf(BSTR text) noexcept { return reinterpret_cast<ByteCount*>(text) - 1; }

BSTR Allocate(const OLECHAR* text, std::size_t length) noexcept {
  // The limit is 2147483646 units, which is 4294967292 bytes and still fits the 32-bit count.
  constexpr std::size_t kMaxLength = std::numeric_limits<ByteCount>::max() / sizeof(OLECHAR) - 1;
  if (length > kMaxLength) return nullptr;
  const std::size_t bytes = length * sizeof(OLECHAR);
  // A BSTR crosses the C ABI and is freed by SysFreeString, so it is a raw block, not an owner.
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc)
  void* block = std::malloc(sizeof(ByteCount) + bytes + sizeof(OLECHAR));
  if (!block) return nullptr;
  *static_cast<ByteCount*>(block) = static_cast<ByteCount>(bytes);
  BSTR result = reinterpret_cast<BSTR>(static_cast<ByteCount*>(block) + 1);
  if (text) {
    std::memcpy(result, text, bytes);
  } else {
    std::memset(result, 0, bytes);
  }
  result[length] = u'\0';
  return result;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  // The length ends at the first NUL, so text with NULs inside needs SysAllocStringLen.
  return Allocate(text, std::char_traits<OLECHAR>::length(text));
}

BSTR SysAllocStringLen(const OLECHAR* text, unsigned int length) { return Allocate(text, length); }

void SysFreeString(BSTR text) {
  if (text) std::free(HeaderOf(text));  // NOLINT(cppcoreguidelines-no-malloc)
}

unsigned int SysStringByteLen(BSTR text) { return text ? *HeaderOf(text) : 0; }

unsigned int SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

}  // extern "C"

namespace ole {

WideString::WideString(rtl::StringView text) {
  // Without this test the cast below would cut the size: 4294967297 would become 1.
  if (text.size() > std::numeric_limits<unsigned int>::max()) throw std::bad_alloc();
  bstr_ = SysAllocStringLen(text.data(), static_cast<unsigned int>(text.size()));
  // An empty view still gets a block of its own, so null here means failure.
  if (!bstr_) throw std::bad_alloc();
}

WideString::WideString(WideString&& other) noexcept : bstr_(std::exchange(other.bstr_, nullptr)) {}

WideString& WideString::operator=(WideString&& other) noexcept {
  // std::addressof is needed because this class's own & would free the string held by `other`.
  if (this != std::addressof(other)) Attach(other.Detach());
  return *this;
}

WideString::~WideString() { SysFreeString(bstr_); }

rtl::String WideString::ToString() const { return bstr_ ? rtl::String(bstr_, Length()) : rtl::String(); }

BSTR WideString::Detach() noexcept { return std::exchange(bstr_, nullptr); }

void WideString::Attach(BSTR bstr) noexcept {
  // Attaching the pointer already held must not free it.
  if (bstr == bstr_) return;
  SysFreeString(std::exchange(bstr_, bstr));
}

BSTR* WideString::operator&() noexcept {
  // Frees the old string first, because the callee overwrites the pointer and the block would be
  // lost.
  Attach(nullptr);
  return std::addressof(bstr_);
}

}  // namespace ole
