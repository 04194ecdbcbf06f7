#pragma once
// Inside the codec only: strict parsing of a body into a JSON tree, the place in a body where a
// fault lies, and the typed readers the codec's decoders share. Every fault raises
// EProtocolError with the place and what is wrong.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/data/data_packet.h"
#include "platform/data/params.h"
#include "platform/datasnap/json_codec.h"
#include "platform/ole/variant.h"

namespace datasnap::json {

using Json = nlohmann::json;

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

// JSON text to a tree. Not JSON, or nested deeper than the deepest body the protocol can hold,
// is a fault.
Json Parse(std::string_view body);
// The tree as compact JSON text (never raises for text: strings are valid UTF-8 already).
std::string Dump(const Json& tree);

// Readers of an object's members: a missing member or one of another JSON type is a fault.
const Json& Object(const Json& node, const Path& at);
const Json& Member(const Json& object, const char* name, const Path& at);
const Json& ArrayMember(const Json& object, const char* name, const Path& at, std::size_t maxElements);
rtl::String StringMember(const Json& object, const char* name, const Path& at);
std::string Utf8Member(const Json& object, const char* name, const Path& at);

// Values V, parameters P and data packets D.
Json ValueToJson(const ole::Variant& value);
ole::Variant ValueFromJson(const Json& node, const Path& at);
Json ParamsToJson(const data::TParams& params);
void ParamsFromJson(const Json& array, const Path& at, data::TParams& out);
Json PacketToJson(const data::DataPacket& packet);
data::DataPacket PacketFromJson(const Json& object, const Path& at);

// When the object carries "error", raises the exception it names.
void RaiseIfError(const Json& object);

}  // namespace datasnap::json
