#pragma once
// The platform's exception classes the module relies on. Messages are UTF-16 (Spanish texts
// of the system); what() gives them as UTF-8 for logs and the C++ runtime.
#include <exception>
#include <string>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

class PLATFORM_API Exception : public std::exception {
 public:
  explicit Exception(String message);
  ~Exception() override;
  const String& Message() const noexcept { return message_; }
  void SetMessage(String message);
  const char* what() const noexcept override { return utf8_.c_str(); }
  // Name of the platform class ("EConvertError"), used where an error crosses a wire.
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  String message_;
  std::string utf8_;
};

#define RTL_EXCEPTION_CLASS(Name, Base)                               \
  class PLATFORM_API Name : public Base {                             \
   public:                                                            \
    using BaseType = Base;                                            \
    using BaseType::BaseType;                                         \
    const char* ClassName() const noexcept override { return #Name; } \
  };

// Silent: ends the current handler without any message (Abort()).
RTL_EXCEPTION_CLASS(EAbort, Exception)
RTL_EXCEPTION_CLASS(EConvertError, Exception)
RTL_EXCEPTION_CLASS(EVariantError, Exception)
RTL_EXCEPTION_CLASS(EVariantTypeCastError, EVariantError)
RTL_EXCEPTION_CLASS(EVariantOverflowError, EVariantError)
RTL_EXCEPTION_CLASS(EVariantInvalidOpError, EVariantError)
RTL_EXCEPTION_CLASS(EVariantInvalidNullOpError, EVariantInvalidOpError)
RTL_EXCEPTION_CLASS(EVariantInvalidArgError, EVariantError)
RTL_EXCEPTION_CLASS(EVariantBadVarTypeError, EVariantError)
RTL_EXCEPTION_CLASS(EVariantBadIndexError, EVariantError)
RTL_EXCEPTION_CLASS(EVariantNotAnArrayError, EVariantError)
RTL_EXCEPTION_CLASS(EVariantArrayCreateError, EVariantError)
RTL_EXCEPTION_CLASS(EListError, Exception)
// A bad component name, a name already used under the same owner, or ownership misused.
RTL_EXCEPTION_CLASS(EComponentError, Exception)
RTL_EXCEPTION_CLASS(EInvalidCast, Exception)
RTL_EXCEPTION_CLASS(EDatabaseError, Exception)
RTL_EXCEPTION_CLASS(EOleException, Exception)
RTL_EXCEPTION_CLASS(EThread, Exception)
RTL_EXCEPTION_CLASS(EOutOfResources, Exception)
RTL_EXCEPTION_CLASS(EArgumentException, Exception)
// Floating-point and integer arithmetic errors.
RTL_EXCEPTION_CLASS(EMathError, Exception)
RTL_EXCEPTION_CLASS(EZeroDivide, EMathError)
RTL_EXCEPTION_CLASS(EInvalidOp, EMathError)
RTL_EXCEPTION_CLASS(EOverflow, EMathError)
RTL_EXCEPTION_CLASS(EIntError, Exception)
RTL_EXCEPTION_CLASS(EDivByZero, EIntError)
RTL_EXCEPTION_CLASS(ERangeError, EIntError)

// File and I/O errors keep the operating system's error code.
class PLATFORM_API EInOutError : public Exception {
 public:
  EInOutError(String message, int errorCode);
  int ErrorCode() const noexcept { return errorCode_; }
  const char* ClassName() const noexcept override { return "EInOutError"; }

 private:
  int errorCode_;
};

// Raises the silent EAbort.
[[noreturn]] PLATFORM_API void Abort();

}  // namespace rtl
