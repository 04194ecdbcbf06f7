#include "platform/datasnap/json_document.h"

#include "platform/rtl/utf.h"

namespace datasnap::json {

namespace {

// The deepest body the protocol can carry: a packet's rows hold a value (object and array per
// level of nesting) three levels down.
constexpr std::size_t kMaxDocumentDepth = 2 * kMaxValueNesting + 8;

// Builds the tree like nlohmann's own DOM parser, but stops at the first level past the limit
// so a hostile body cannot make the tree (and its destruction) arbitrarily deep.
class DepthLimitedSax {
 public:
  explicit DepthLimitedSax(Json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return Enter() && dom_.start_object(n); }
  bool key(Json::string_t& k) { return dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return Enter() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  bool TooDeep() const noexcept { return tooDeep_; }
  const std::string& Error() const noexcept { return error_; }

 private:
  bool Enter() {
    if (++depth_ > kMaxDocumentDepth) {
      tooDeep_ = true;
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  std::size_t depth_ = 0;
  bool tooDeep_ = false;
  std::string error_;
};

const char* TypeName(const Json& node) {
  if (node.is_object()) return "un objeto";
  if (node.is_array()) return "una lista";
  if (node.is_string()) return "un texto";
  if (node.is_boolean()) return "un booleano";
  if (node.is_number()) return "un número";
  return "null";
}

}  // namespace

std::string Path::ToString() const {
  std::string text = parent ? parent->ToString() : std::string();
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

Json Parse(std::string_view body) {
  Json root;
  DepthLimitedSax sax(root);
  const bool ok =
      Json::sax_parse(body.begin(), body.end(), &sax, nlohmann::detail::input_format_t::json, true);
  if (sax.TooDeep())
    Malformed(kRoot, "anidamiento de más de " + std::to_string(kMaxDocumentDepth) + " niveles");
  if (!ok) Malformed(kRoot, "no es JSON válido (" + sax.Error() + ")");
  return root;
}

std::string Dump(const Json& tree) { return tree.dump(-1, ' ', false, Json::error_handler_t::replace); }

const Json& Object(const Json& node, const Path& at) {
  if (!node.is_object()) Malformed(at, std::string("se esperaba un objeto y llegó ") + TypeName(node));
  return node;
}

const Json& Member(const Json& object, const char* name, const Path& at) {
  const auto it = object.find(name);
  if (it == object.end()) Malformed(at, std::string("falta el miembro \"") + name + "\"");
  return *it;
}

const Json& ArrayMember(const Json& object, const char* name, const Path& at, std::size_t maxElements) {
  const Json& node = Member(object, name, at);
  const Path here = at.Member(name);
  if (!node.is_array()) Malformed(here, std::string("se esperaba una lista y llegó ") + TypeName(node));
  if (node.size() > maxElements)
    Malformed(here,
              "más de " + std::to_string(maxElements) + " elementos (" + std::to_string(node.size()) + ")");
  return node;
}

std::string Utf8Member(const Json& object, const char* name, const Path& at) {
  const Json& node = Member(object, name, at);
  if (!node.is_string())
    Malformed(at.Member(name), std::string("se esperaba un texto y llegó ") + TypeName(node));
  return node.get<std::string>();
}

rtl::String StringMember(const Json& object, const char* name, const Path& at) {
  return rtl::FromUtf8(Utf8Member(object, name, at));
}

}  // namespace datasnap::json
