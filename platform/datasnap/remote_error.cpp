// Error bodies: an exception travels as its class name and message and is raised again as the
// same platform class on the other side.
#include <array>
#include <optional>
#include <utility>

#include "platform/datasnap/json_document.h"
#include "platform/rtl/utf.h"

namespace datasnap {

namespace {

using Raiser = void (*)(const rtl::String&);

template <typename E>
void Raise(const rtl::String& message) {
  throw E(message);
}

// EAbort is left out on purpose: a silent abort on the server must not end the caller's
// handler without a word, so it arrives as an EOleException like any unknown class. So does
// the other side's EProtocolError: here that class means a fault in a body this side read.
constexpr std::array<std::pair<std::string_view, Raiser>, 27> kClasses{{
    {"Exception", Raise<rtl::Exception>},
    {"EOleException", Raise<rtl::EOleException>},
    {"EDatabaseError", Raise<rtl::EDatabaseError>},
    {"EConvertError", Raise<rtl::EConvertError>},
    {"EVariantError", Raise<rtl::EVariantError>},
    {"EVariantTypeCastError", Raise<rtl::EVariantTypeCastError>},
    {"EVariantOverflowError", Raise<rtl::EVariantOverflowError>},
    {"EVariantInvalidOpError", Raise<rtl::EVariantInvalidOpError>},
    {"EVariantInvalidNullOpError", Raise<rtl::EVariantInvalidNullOpError>},
    {"EVariantInvalidArgError", Raise<rtl::EVariantInvalidArgError>},
    {"EVariantBadVarTypeError", Raise<rtl::EVariantBadVarTypeError>},
    {"EVariantBadIndexError", Raise<rtl::EVariantBadIndexError>},
    {"EVariantNotAnArrayError", Raise<rtl::EVariantNotAnArrayError>},
    {"EVariantArrayCreateError", Raise<rtl::EVariantArrayCreateError>},
    {"EListError", Raise<rtl::EListError>},
    {"EInvalidCast", Raise<rtl::EInvalidCast>},
    {"EThread", Raise<rtl::EThread>},
    {"EOutOfResources", Raise<rtl::EOutOfResources>},
    {"EArgumentException", Raise<rtl::EArgumentException>},
    {"EMathError", Raise<rtl::EMathError>},
    {"EZeroDivide", Raise<rtl::EZeroDivide>},
    {"EInvalidOp", Raise<rtl::EInvalidOp>},
    {"EOverflow", Raise<rtl::EOverflow>},
    {"EIntError", Raise<rtl::EIntError>},
    {"EDivByZero", Raise<rtl::EDivByZero>},
    {"ERangeError", Raise<rtl::ERangeError>},
    // The operating system's code does not travel.
    {"EInOutError", [](const rtl::String& m) { throw rtl::EInOutError(m, 0); }},
}};

// {"error": <the error object `write` writes>}.
template <typename WriteObject>
std::string ErrorBody(WriteObject&& write) {
  json::Writer w;
  w.BeginObject();
  w.Key("error");
  write(w);
  w.EndObject();
  return w.Finish();
}

}  // namespace

std::string EncodeError(std::string_view className, rtl::StringView message) {
  return ErrorBody([&](json::Writer& w) { json::WriteErrorObject(w, className, message); });
}

std::string EncodeError(const std::exception& error) {
  return ErrorBody([&](json::Writer& w) { json::WriteErrorObject(w, error); });
}

void RaiseRemoteError(std::string_view className, const rtl::String& message) {
  for (const auto& [name, raise] : kClasses)
    if (name == className) raise(message);
  throw rtl::EOleException(message);
}

void RaiseIfErrorBody(std::string_view text) {
  const json::Body body(text, true);
  body.Decode(
      [&](json::Reader& r) { json::ReadAnswerMembers(r, body, [](std::string_view) { return false; }); });
}

namespace json {

void WriteErrorObject(Writer& w, std::string_view className, rtl::StringView message) {
  w.BeginObject();
  w.Key("class");
  w.String(className);
  w.Key("message");
  w.String(message);
  w.EndObject();
}

void WriteErrorObject(Writer& w, const std::exception& error) {
  if (const auto* e = dynamic_cast<const rtl::Exception*>(&error))
    WriteErrorObject(w, e->ClassName(), e->Message());
  else
    WriteErrorObject(w, "EOleException", rtl::FromUtf8(error.what()));
}

void RaiseErrorObject(Reader& reader, const Path& at) {
  std::optional<std::string> className;
  std::optional<rtl::String> message;
  ReadMembers(reader, at, [&](std::string_view name) {
    if (name == "class")
      className = ReadUtf8(reader, at.Member("class"));
    else if (name == "message")
      message = ReadText(reader, at.Member("message"));
    else
      return false;
    return true;
  });
  if (!className) MissingMember(at, "class");
  if (!message) MissingMember(at, "message");
  RaiseRemoteError(*className, *message);
}

}  // namespace json

}  // namespace datasnap
