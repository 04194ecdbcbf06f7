// The request and answer bodies of each endpoint. Members are written in name order, the order
// peers of this protocol have always seen; they are read in any order.
#include <optional>

#include "platform/datasnap/json_document.h"
#include "platform/rtl/utf.h"

namespace datasnap {

using json::Body;
using json::kRoot;
using json::Path;
using json::Reader;
using json::Writer;

namespace {

// Both the call request and the call answer write their list here. The limit is the one ReadArgs
// applies: a list of exactly kMaxArrayElements goes out, one more throws. An empty list still
// writes "args" with an empty array, which the decoders need because they treat the member as
// required.
void WriteArgs(Writer& w, std::span<const ole::Variant> args) {
  if (args.size() > kMaxArrayElements) throw EProtocolError(u"Valor no transmisible: demasiados argumentos");
  w.Key("args");
  w.BeginArray();
  for (const ole::Variant& a : args) json::WriteValue(w, a);
  w.EndArray();
}

std::vector<ole::Variant> ReadArgs(Reader& r) {
  const Path at = kRoot.Member("args");
  json::Require(r, Reader::Kind::Array, at);
  r.BeginArray();
  std::vector<ole::Variant> out;
  while (r.NextElement()) {
    // Tested after NextElement has found a further element, so a list of exactly the maximum
    // passes and the first one beyond it faults before its value is read.
    if (out.size() >= kMaxArrayElements)
      json::Malformed(at, "más de " + std::to_string(kMaxArrayElements) + " elementos");
    // The path takes the size before the push, so the first value is reported as element 0.
    out.push_back(json::ReadValue(r, at.Element(out.size())));
  }
  return out;
}

// An answer with text members only (connect, health).
template <std::size_t N>
std::array<std::string, N> ReadTextAnswer(std::string_view text, const std::array<const char*, N>& names) {
  // The second argument tells an answer (true) from a request (false) in all these decoders;
  // answers then go on through ReadAnswerMembers or ReadPacket, which also take the body.
  const Body body(text, true);
  return body.Decode([&](Reader& r) {
    // An optional keeps a member that was absent apart from one that came with an empty text.
    std::array<std::optional<std::string>, N> found;
    json::ReadAnswerMembers(r, body, [&](std::string_view name) {
      for (std::size_t i = 0; i < N; ++i)
        if (name == names[i]) {
          // The handler returns true once it has consumed the value. Where it returns false, the
          // reader still stands before a value nobody has read.
          found[i] = json::ReadUtf8(r, kRoot.Member(names[i]));
          return true;
        }
      return false;
    });
    std::array<std::string, N> out;
    // Results follow the order of names, not the order in the message, so callers can unpack them
    // by position. If several members are absent, the first one in names is reported.
    for (std::size_t i = 0; i < N; ++i) {
      if (!found[i]) json::MissingMember(kRoot, names[i]);
      out[i] = std::move(*found[i]);
    }
    return out;
  });
}

// Wraps what the callback writes in one root object. The callback adds just keys and values, each
// key followed by its value, and must close whatever it opens itself.
template <typename Write>
std::string Written(Write&& write) {
  Writer w;
  w.BeginObject();
  write(w);
  w.EndObject();
  return w.Finish();
}

}  // namespace

std::string EncodeConnectRequest(const ConnectRequest& request) {
  return Written([&](Writer& w) {
    w.Key("classId");
    w.String(rtl::StringView(request.classId));
    w.Key("progId");
    w.String(rtl::StringView(request.progId));
  });
}

// Both members must be present, but an empty text is accepted for either, unlike the method of a
// call or the provider of a records request.
ConnectRequest DecodeConnectRequest(std::string_view text) {
  const Body body(text, false);
  return body.Decode([&](Reader& r) {
    std::optional<rtl::String> progId, classId;
    json::ReadMembers(r, kRoot, [&](std::string_view name) {
      if (name == "progId")
        progId = json::ReadText(r, kRoot.Member("progId"));
      else if (name == "classId")
        classId = json::ReadText(r, kRoot.Member("classId"));
      else
        return false;
      return true;
    });
    if (!progId) json::MissingMember(kRoot, "progId");
    if (!classId) json::MissingMember(kRoot, "classId");
    // Filled by position: progId comes first here although classId is written first. Both have the
    // same type, so swapping them would compile and exchange the two values unnoticed.
    return ConnectRequest{std::move(*progId), std::move(*classId)};
  });
}

std::string EncodeConnectAnswer(std::string_view token) {
  return Written([&](Writer& w) {
    w.Key("connection");
    w.String(token);
  });
}

// A token that is present but empty is refused as malformed, so a caller that gets a result holds
// a non-empty one.
std::string DecodeConnectAnswer(std::string_view text) {
  auto [token] = ReadTextAnswer<1>(text, {"connection"});
  if (token.empty()) json::Malformed(kRoot.Member("connection"), "testigo de conexión vacío");
  return token;
}

// WriteArgs supplies its own key, so it has to be called between members, here ahead of "method"
// to keep the name order.
std::string EncodeCallRequest(rtl::StringView method, std::span<const ole::Variant> args) {
  return Written([&](Writer& w) {
    WriteArgs(w, args);
    w.Key("method");
    w.String(method);
  });
}

CallRequest DecodeCallRequest(std::string_view text) {
  const Body body(text, false);
  return body.Decode([&](Reader& r) {
    CallRequest request;
    // Flags mark presence because the request is filled in place: an empty "args" list leaves the
    // vector looking just as it would if the member had never come.
    bool hasMethod = false, hasArgs = false;
    json::ReadMembers(r, kRoot, [&](std::string_view name) {
      if (name == "method") {
        hasMethod = true;
        request.method = json::ReadText(r, kRoot.Member("method"));
        // Checked as soon as the member is read, so an empty method is reported even when "args"
        // is missing too.
        if (request.method.empty()) json::Malformed(kRoot.Member("method"), "método vacío");
      } else if (name == "args") {
        hasArgs = true;
        request.args = ReadArgs(r);
      } else {
        return false;
      }
      return true;
    });
    if (!hasMethod) json::MissingMember(kRoot, "method");
    if (!hasArgs) json::MissingMember(kRoot, "args");
    return request;
  });
}

std::string EncodeCallAnswer(const ole::Variant& result, std::span<const ole::Variant> args) {
  return Written([&](Writer& w) {
    WriteArgs(w, args);
    w.Key("result");
    json::WriteValue(w, result);
  });
}

// The counterpart of EncodeCallAnswer. "args" is required even for a call that has none, where it
// arrives as an empty array.
CallAnswer DecodeCallAnswer(std::string_view text) {
  const Body body(text, true);
  return body.Decode([&](Reader& r) {
    CallAnswer answer;
    bool hasResult = false, hasArgs = false;
    json::ReadAnswerMembers(r, body, [&](std::string_view name) {
      if (name == "result") {
        // The flag, not the value, records that a result came, so a result that reads as an empty
        // variant still counts as present.
        hasResult = true;
        answer.result = json::ReadValue(r, kRoot.Member("result"));
      } else if (name == "args") {
        hasArgs = true;
        answer.args = ReadArgs(r);
      } else {
        return false;
      }
      return true;
    });
    if (!hasResult) json::MissingMember(kRoot, "result");
    if (!hasArgs) json::MissingMember(kRoot, "args");
    return answer;
  });
}

std::string EncodeRecordsRequest(rtl::StringView provider, rtl::StringView commandText,
                                 const data::TParams& params) {
  return Written([&](Writer& w) {
    w.Key("commandText");
    w.String(commandText);
    w.Key("params");
    json::WriteParams(w, params);
    w.Key("provider");
    w.String(provider);
  });
}

// An empty commandText is accepted while an empty provider is not. The parameters are read
// straight into the request, and ReadParams clears that list before filling it.
RecordsRequest DecodeRecordsRequest(std::string_view text) {
  const Body body(text, false);
  return body.Decode([&](Reader& r) {
    RecordsRequest request;
    bool hasProvider = false, hasCommand = false, hasParams = false;
    json::ReadMembers(r, kRoot, [&](std::string_view name) {
      if (name == "provider") {
        hasProvider = true;
        request.provider = json::ReadText(r, kRoot.Member("provider"));
        if (request.provider.empty()) json::Malformed(kRoot.Member("provider"), "proveedor vacío");
      } else if (name == "commandText") {
        hasCommand = true;
        request.commandText = json::ReadText(r, kRoot.Member("commandText"));
      } else if (name == "params") {
        hasParams = true;
        json::ReadParams(r, kRoot.Member("params"), request.params);
      } else {
        return false;
      }
      return true;
    });
    if (!hasProvider) json::MissingMember(kRoot, "provider");
    if (!hasCommand) json::MissingMember(kRoot, "commandText");
    if (!hasParams) json::MissingMember(kRoot, "params");
    return request;
  });
}

// For 10 rows of 5 fields the starting size is 256 + 10 * 5 * 32 = 1856. Deleted rows count
// towards it although WritePacket leaves them out, so the estimate can run high; it affects
// allocation, not the text produced.
std::string EncodeDataPacket(const data::DataPacket& packet) {
  // Roughly what a value of a short column takes, so the text grows a few times at most.
  Writer w(256 + packet.rows.size() * static_cast<std::size_t>(packet.fieldDefs.Count()) * 32);
  json::WritePacket(w, packet);
  return w.Finish();
}

// ReadPacket needs the body as well as the reader, because it walks the root members itself and
// may have to come back to "rows" after "fields".
data::DataPacket DecodeDataPacket(std::string_view text) {
  const Body body(text, true);
  return body.Decode([&](Reader& r) { return json::ReadPacket(r, body); });
}

std::string EncodeEmptyObject() { return "{}"; }

void DecodeEmptyAnswer(std::string_view text) {
  const Body body(text, true);
  // The handler claims no member: whatever name it is given, it answers false and leaves the value
  // unread.
  body.Decode([&](Reader& r) { json::ReadAnswerMembers(r, body, [](std::string_view) { return false; }); });
}

std::string EncodeHealthAnswer(const HealthAnswer& health) {
  return Written([&](Writer& w) {
    w.Key("database");
    // The explicit view type picks the overload of Writer::String for byte text; the rtl strings
    // above go through rtl::StringView instead.
    w.String(std::string_view(health.database));
    w.Key("status");
    w.String(std::string_view(health.status));
    w.Key("version");
    w.String(std::string_view(health.version));
  });
}

HealthAnswer DecodeHealthAnswer(std::string_view text) {
  // The bindings match the list of names by position, and the initialiser below matches
  // HealthAnswer the same way. All three are texts, so a change of order in one place would mix
  // them up without a compile error.
  auto [status, version, database] = ReadTextAnswer<3>(text, {"status", "version", "database"});
  return HealthAnswer{std::move(status), std::move(version), std::move(database)};
}

}  // namespace datasnap
