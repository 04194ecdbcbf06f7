/*
 * Shared support for the body decoders: names the place of a fault, raises it, spots repeated
 * members and reads plain texts and booleans. When decoding a body fails, Body goes over the same
 * text again with fresh readers to settle which fault the caller sees.
 */
#include "platform/datasnap/json_document.h"

#include "platform/rtl/utf.h"

namespace datasnap::json {

namespace {

constexpr std::size_t kFewNames = 16;

}  // namespace

std::string Path::ToString() const {
  // Parents print first, so the text grows from the root inwards: member args, element 1, member v
  // gives "args", "args[1]", "args[1].v".
  std::string text = parent ? parent->ToString() : std::string();
  // The root prints as nothing, and Malformed then leaves the place out.
  if (!parent && !key) return text;
  if (key) {
    if (!text.empty()) text += '.';
    text += key;
  } else {
    text += '[' + std::to_string(index) + ']';
  }
  return text;
}

void Malformed(const Path& at, std::string_view what) {
  const std::string place = at.ToString();
  std::string message = "Mensaje mal formado: ";
  if (!place.empty()) message += place + ": ";
  message += what;
  throw EProtocolError(rtl::FromUtf8(message));
}

void MissingMember(const Path& at, const char* name) {
  Malformed(at, std::string("falta el miembro \"") + name + "\"");
}

const char* KindName(Reader::Kind kind) noexcept {
  switch (kind) {
    case Reader::Kind::Object:
      return "un objeto";
    case Reader::Kind::Array:
      return "una lista";
    case Reader::Kind::String:
      return "un texto";
    case Reader::Kind::Boolean:
      return "un booleano";
    case Reader::Kind::Number:
      return "un número";
    case Reader::Kind::Null:
      break;
  }
  return "null";
}

void WrongKind(Reader::Kind expected, Reader::Kind found, const Path& at) {
  Malformed(at, std::string("se esperaba ") + KindName(expected) + " y llegó " + KindName(found));
}

bool SeenNames::Add(std::string_view name) {
  // Names live in one container at a time. Up to 16 are scanned in few_; the 17th distinct name
  // moves them all to many_, which is non-empty from then on and answers alone.
  if (!many_.empty()) return many_.emplace(name).second;
  for (const std::string& seen : few_)
    if (seen == name) return false;
  few_.emplace_back(name);
  if (few_.size() > kFewNames) {
    many_.insert(few_.begin(), few_.end());
    few_.clear();
  }
  return true;
}

std::string ReadUtf8(Reader& reader, const Path& at) {
  Require(reader, Reader::Kind::String, at);
  std::string text;
  reader.ReadUtf8(text);
  return text;
}

rtl::String ReadText(Reader& reader, const Path& at) {
  Require(reader, Reader::Kind::String, at);
  rtl::String text;
  reader.ReadString(text);
  return text;
}

bool ReadBool(Reader& reader, const Path& at) {
  if (reader.Peek() != Reader::Kind::Boolean) Malformed(at, "se esperaba un booleano");
  return reader.ReadBoolean();
}

void Body::RaiseError(Reader& reader) const {
  // A second reader checks the text from its start, so a syntax fault after the error member is
  // raised first. The caller's reader stays at the error value, ready for RaiseErrorObject.
  Reader whole(text_, kMaxDocumentDepth);
  whole.SkipValue();
  whole.Finish();
  RaiseErrorObject(reader, kRoot.Member("error"));
}

// Returning normally means nothing outranks the first fault, and Decode rethrows it.
void Body::Recheck() const {
  Reader whole(text_, kMaxDocumentDepth);
  whole.SkipValue();
  whole.Finish();
  if (!answer_) return;
  Reader top(text_, kMaxDocumentDepth);
  if (top.Peek() != Reader::Kind::Object) return;
  top.BeginObject();
  std::string_view name;
  while (top.NextMember(name)) {
    if (name == "error") RaiseErrorObject(top, kRoot.Member("error"));
    top.SkipValue();
  }
}

}  // namespace datasnap::json
