#pragma once
// Inside the codec only: what the encoders and decoders of every body share. A body is read
// token by token (json_reader.h) and written token by token (json_writer.h); this header adds
// the place of a fault in a body, the walk over an object's members and the pieces (values,
// parameters, packets, error bodies) the bodies are made of. Every fault raises EProtocolError
// with the place and what is wrong.
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "platform/data/data_packet.h"
#include "platform/data/params.h"
#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/json_reader.h"
#include "platform/datasnap/json_writer.h"
#include "platform/ole/variant.h"

namespace datasnap::json {

// The deepest body the protocol can carry: a packet's rows hold a value (object and array per
// level of nesting) three levels down.
inline constexpr std::size_t kMaxDocumentDepth = 2 * kMaxValueNesting + 8;

// The place of a JSON node in its body ("args[1].v[0]"), built on the stack as the decoder
// descends and printed only when a fault is raised.
struct Path {
  const Path* parent = nullptr;
  const char* key = nullptr;  // member name, or nullptr for an array index
  std::size_t index = 0;

  Path Member(const char* name) const { return Path{this, name, 0}; }
  Path Element(std::size_t i) const { return Path{this, nullptr, i}; }
  std::string ToString() const;
};

inline constexpr Path kRoot{};

// Raises EProtocolError "Mensaje mal formado: <place>: <what>".
[[noreturn]] void Malformed(const Path& at, std::string_view what);

// Raises "falta el miembro \"<name>\"" for the object at `at`.
[[noreturn]] void MissingMember(const Path& at, const char* name);

// "un objeto", "una lista", "un texto" ..., as faults name what arrived.
const char* KindName(Reader::Kind kind) noexcept;
// The next value must be of `kind`, or the fault says "se esperaba <expected> y llegó ...".
[[noreturn]] void WrongKind(Reader::Kind expected, Reader::Kind found, const Path& at);
inline void Require(Reader& reader, Reader::Kind kind, const Path& at) {
  if (const Reader::Kind found = reader.Peek(); found != kind) WrongKind(kind, found, at);
}

// Member names seen in one object: a name twice is a fault, never "the last one wins".
class SeenNames {
 public:
  // False when `name` was seen already.
  bool Add(std::string_view name);

 private:
  std::vector<std::string> few_;
  std::unordered_set<std::string> many_;  // once there are many, so a hostile body stays linear
};

// Reads the object at `at` member by member: `onMember(name)` reads the value of a member it
// knows and answers true, or answers false to have the value checked and passed over. `name`
// is valid only until the value is read.
template <typename OnMember>
void ReadMembers(Reader& reader, const Path& at, OnMember&& onMember) {
  Require(reader, Reader::Kind::Object, at);
  reader.BeginObject();
  SeenNames seen;
  std::string_view name;
  while (reader.NextMember(name)) {
    if (!seen.Add(name)) Malformed(at, "miembro repetido \"" + std::string(name) + "\"");
    if (!onMember(name)) reader.SkipValue();
  }
}

// Typed members; `at` is the member's own place.
std::string ReadUtf8(Reader& reader, const Path& at);
rtl::String ReadText(Reader& reader, const Path& at);
bool ReadBool(Reader& reader, const Path& at);

// A whole body. Decode runs `read` on its top-level value, then only white space may follow.
// When the content is at fault, a syntax fault anywhere in the body is named instead and then,
// for an answer, the exception its error member names: the fault named never depends on the
// order of the members.
class Body {
 public:
  Body(std::string_view text, bool answer) : text_(text), answer_(answer) {}

  template <typename Read>
  auto Decode(Read&& read) const {
    try {
      Reader reader(text_, kMaxDocumentDepth);
      if constexpr (std::is_void_v<decltype(read(reader))>) {
        read(reader);
        reader.Finish();
      } else {
        auto result = read(reader);
        reader.Finish();
        return result;
      }
    } catch (const EProtocolError&) {
      Recheck();
      throw;
    }
  }

  // For the member "error" of an answer: raises the exception it names (after the body is
  // known to be well-formed).
  [[noreturn]] void RaiseError(Reader& reader) const;

 private:
  void Recheck() const;

  std::string_view text_;
  bool answer_;
};

// Reads the top-level object of an answer as ReadMembers does; a member "error" raises the
// exception it names.
template <typename OnMember>
void ReadAnswerMembers(Reader& reader, const Body& body, OnMember&& onMember) {
  ReadMembers(reader, kRoot, [&](std::string_view name) {
    if (name == "error") body.RaiseError(reader);
    return onMember(name);
  });
}

// The error object {"class": ..., "message": ...} of `error` (its class when it is one of
// ours, else EOleException).
void WriteErrorObject(Writer& writer, const std::exception& error);
void WriteErrorObject(Writer& writer, std::string_view className, rtl::StringView message);

// Raises the exception of the error object the reader is at ({"class": ..., "message": ...}).
[[noreturn]] void RaiseErrorObject(Reader& reader, const Path& at);

// Values V, parameters P and data packets D.
void WriteValue(Writer& writer, const ole::Variant& value);
ole::Variant ReadValue(Reader& reader, const Path& at);
void WriteParams(Writer& writer, const data::TParams& params);
void ReadParams(Reader& reader, const Path& at, data::TParams& out);
// A text value from UTF-8 ({"t":"str","v":...}); invalid UTF-8 becomes U+FFFD.
void WriteTextValue(Writer& writer, std::string_view utf8);
// A packet is its head (the fields and the opening of the rows), its rows, each a list of
// values followed by a line end, and its end.
void WritePacketHead(Writer& writer, const data::TFieldDefs& fields);
void WritePacketEnd(Writer& writer);
void WritePacket(Writer& writer, const data::DataPacket& packet);
void ReadFields(Reader& reader, const Path& at, data::TFieldDefs& out);
// One row of the rows at `at` (reader just past the separator), appended to `out`.
void ReadRow(Reader& reader, const Path& at, std::size_t columns, std::vector<data::RecordBuffer>& out);
// The packet answer, whose members may also hold an error body.
data::DataPacket ReadPacket(Reader& reader, const Body& body);

}  // namespace datasnap::json
