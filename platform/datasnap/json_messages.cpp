// The request and answer bodies of each endpoint.
#include "platform/datasnap/json_document.h"
#include "platform/rtl/utf.h"

namespace datasnap {

using json::Json;
using json::kRoot;

namespace {

// A body must be an object; an answer that is an error body raises its exception.
Json ParseObject(std::string_view body) {
  Json tree = json::Parse(body);
  json::Object(tree, kRoot);
  return tree;
}

Json ParseAnswer(std::string_view body) {
  Json tree = ParseObject(body);
  json::RaiseIfError(tree);
  return tree;
}

Json ArgsToJson(std::span<const ole::Variant> args) {
  if (args.size() > kMaxArrayElements) throw EProtocolError(u"Valor no transmisible: demasiados argumentos");
  Json out = Json::array();
  for (const ole::Variant& a : args) out.push_back(json::ValueToJson(a));
  return out;
}

std::vector<ole::Variant> ArgsFromJson(const Json& object) {
  const Json& args = json::ArrayMember(object, "args", kRoot, kMaxArrayElements);
  const json::Path at = kRoot.Member("args");
  std::vector<ole::Variant> out;
  out.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) out.push_back(json::ValueFromJson(args[i], at.Element(i)));
  return out;
}

}  // namespace

std::string EncodeConnectRequest(const ConnectRequest& request) {
  return json::Dump(Json{{"progId", rtl::ToUtf8(request.progId)}, {"classId", rtl::ToUtf8(request.classId)}});
}

ConnectRequest DecodeConnectRequest(std::string_view body) {
  const Json tree = ParseObject(body);
  return ConnectRequest{json::StringMember(tree, "progId", kRoot),
                        json::StringMember(tree, "classId", kRoot)};
}

std::string EncodeConnectAnswer(std::string_view token) { return json::Dump(Json{{"connection", token}}); }

std::string DecodeConnectAnswer(std::string_view body) {
  const Json tree = ParseAnswer(body);
  std::string token = json::Utf8Member(tree, "connection", kRoot);
  if (token.empty()) json::Malformed(kRoot.Member("connection"), "testigo de conexión vacío");
  return token;
}

std::string EncodeCallRequest(rtl::StringView method, std::span<const ole::Variant> args) {
  return json::Dump(Json{{"method", rtl::ToUtf8(method)}, {"args", ArgsToJson(args)}});
}

CallRequest DecodeCallRequest(std::string_view body) {
  const Json tree = ParseObject(body);
  CallRequest request;
  request.method = json::StringMember(tree, "method", kRoot);
  if (request.method.empty()) json::Malformed(kRoot.Member("method"), "método vacío");
  request.args = ArgsFromJson(tree);
  return request;
}

std::string EncodeCallAnswer(const ole::Variant& result, std::span<const ole::Variant> args) {
  return json::Dump(Json{{"result", json::ValueToJson(result)}, {"args", ArgsToJson(args)}});
}

CallAnswer DecodeCallAnswer(std::string_view body) {
  const Json tree = ParseAnswer(body);
  CallAnswer answer;
  answer.result = json::ValueFromJson(json::Member(tree, "result", kRoot), kRoot.Member("result"));
  answer.args = ArgsFromJson(tree);
  return answer;
}

std::string EncodeRecordsRequest(rtl::StringView provider, rtl::StringView commandText,
                                 const data::TParams& params) {
  return json::Dump(Json{{"provider", rtl::ToUtf8(provider)},
                         {"commandText", rtl::ToUtf8(commandText)},
                         {"params", json::ParamsToJson(params)}});
}

RecordsRequest DecodeRecordsRequest(std::string_view body) {
  const Json tree = ParseObject(body);
  RecordsRequest request;
  request.provider = json::StringMember(tree, "provider", kRoot);
  if (request.provider.empty()) json::Malformed(kRoot.Member("provider"), "proveedor vacío");
  request.commandText = json::StringMember(tree, "commandText", kRoot);
  json::ParamsFromJson(json::Member(tree, "params", kRoot), kRoot.Member("params"), request.params);
  return request;
}

std::string EncodeDataPacket(const data::DataPacket& packet) {
  return json::Dump(json::PacketToJson(packet));
}

data::DataPacket DecodeDataPacket(std::string_view body) {
  return json::PacketFromJson(ParseAnswer(body), kRoot);
}

std::string EncodeEmptyObject() { return "{}"; }

void DecodeEmptyAnswer(std::string_view body) { ParseAnswer(body); }

std::string EncodeHealthAnswer(const HealthAnswer& health) {
  return json::Dump(
      Json{{"status", health.status}, {"version", health.version}, {"database", health.database}});
}

HealthAnswer DecodeHealthAnswer(std::string_view body) {
  const Json tree = ParseAnswer(body);
  return HealthAnswer{json::Utf8Member(tree, "status", kRoot), json::Utf8Member(tree, "version", kRoot),
                      json::Utf8Member(tree, "database", kRoot)};
}

}  // namespace datasnap
