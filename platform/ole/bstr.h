#pragma once
/* The COM wide string (BSTR): a pointer to UTF-16 code units preceded by a 32-bit byte length
   and followed by a NUL; it may hold NULs of its own. A null BSTR reads as the empty string.
   The allocation routines have C linkage so that host programs written in C can call them. */
#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#include <uchar.h>
#endif

#include "platform/api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;

/* A copy of the NUL-terminated text; NULL for a NULL text or when memory runs out. */
PLATFORM_API BSTR SysAllocString(const OLECHAR* text);
/* `length` code units copied from `text`, or zeros when `text` is NULL; NULL when memory runs out
   or the length does not fit the 32-bit byte count. */
PLATFORM_API BSTR SysAllocStringLen(const OLECHAR* text, unsigned int length);
/* Accepts NULL. */
PLATFORM_API void SysFreeString(BSTR text);
/* Code units, not counting the final NUL; 0 for NULL. */
PLATFORM_API unsigned int SysStringLen(BSTR text);
PLATFORM_API unsigned int SysStringByteLen(BSTR text);

#ifdef __cplusplus
}  // extern "C"

#include "platform/rtl/types.h"

namespace ole {

// Owns one BSTR and frees it; moves, never copies.
class PLATFORM_API WideString {
 public:
  WideString() noexcept = default;
  // Raises std::bad_alloc when memory runs out.
  explicit WideString(rtl::StringView text);
  WideString(WideString&& other) noexcept;
  WideString& operator=(WideString&& other) noexcept;
  WideString(const WideString&) = delete;
  WideString& operator=(const WideString&) = delete;
  ~WideString();

  // The text, NULs included; empty for a null BSTR.
  rtl::String ToString() const;
  // The BSTR, still owned here; may be null.
  BSTR c_bstr() const noexcept { return bstr_; }
  unsigned int Length() const noexcept { return SysStringLen(bstr_); }
  bool IsEmpty() const noexcept { return Length() == 0; }

  // Gives the BSTR to the caller, who must free it; this becomes null.
  BSTR Detach() noexcept;
  // Takes ownership of `bstr`, freeing the one held before.
  void Attach(BSTR bstr) noexcept;
  // For out-parameters: frees the held BSTR and gives the address where the callee stores its own.
  BSTR* operator&() noexcept;

 private:
  BSTR bstr_ = nullptr;
};

}  // namespace ole
#endif
