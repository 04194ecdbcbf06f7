/*
 * Keeps a UTF-8 copy in step with each UTF-16 message, because what() returns a pointer into that
 * stored copy and cannot convert on demand.
 */
#include "platform/rtl/exceptions.h"

#include "platform/rtl/utf.h"

namespace rtl {

Exception::Exception(String message) : message_(std::move(message)), utf8_(ToUtf8(message_)) {}
Exception::~Exception() = default;

void Exception::SetMessage(String message) {
  message_ = std::move(message);
  utf8_ = ToUtf8(message_);
}

EInOutError::EInOutError(String message, int errorCode)
    : Exception(std::move(message)), errorCode_(errorCode) {}

void Abort() { throw EAbort(u"Operation aborted"); }

}  // namespace rtl
