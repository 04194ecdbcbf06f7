// Values V of the protocol <-> ole::Variant.
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/datasnap/json_document.h"
#include "platform/rtl/utf.h"

namespace datasnap::json {

namespace {

// The platform's date range: 01/01/0001 to the end of 31/12/9999.
constexpr double kFirstDate = -693594.0;
constexpr double kDateLimit = 2958466.0;

[[noreturn]] void Untransmittable(std::string_view what) {
  throw EProtocolError(u"Valor no transmisible: " + rtl::FromUtf8(what));
}

// Currency as an exact decimal text with four places ("-12.3400").
std::string CurrencyText(rtl::Currency c) {
  const bool negative = c.scaled < 0;
  // Through unsigned so the most negative value has a magnitude too.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(c.scaled) : static_cast<std::uint64_t>(c.scaled);
  std::string fraction = std::to_string(magnitude % rtl::Currency::kScale);
  fraction.insert(0, 4 - fraction.size(), '0');
  return (negative ? "-" : "") + std::to_string(magnitude / rtl::Currency::kScale) + '.' + fraction;
}

// "-"? digits ("." 1 to 4 digits)?; nothing else, within the Currency range.
bool ParseCurrency(std::string_view s, rtl::Currency& out) {
  std::size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  const std::size_t intStart = i;
  // Accumulate the magnitude negatively so the most negative value fits.
  std::int64_t acc = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const auto push = [&](char d) {
    const int digit = d - '0';
    if (acc < (kMin + digit) / 10) return false;
    acc = acc * 10 - digit;
    return true;
  };
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    if (!push(s[i])) return false;
    ++i;
  }
  if (i == intStart) return false;
  int places = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (++places > 4 || !push(s[i])) return false;
      ++i;
    }
    if (places == 0) return false;
  }
  if (i != s.size()) return false;
  for (; places < 4; ++places)
    if (!push('0')) return false;
  if (!negative) {
    if (acc == kMin) return false;
    acc = -acc;
  }
  out.scaled = acc;
  return true;
}

Json Tagged(const char* tag) { return Json{{"t", tag}}; }

template <typename T>
Json Tagged(const char* tag, T&& v) {
  return Json{{"t", tag}, {"v", std::forward<T>(v)}};
}

Json ToJson(const ole::Variant& value, int level) {
  switch (value.VarType() & ole::varTypeMask) {
    case ole::varEmpty:
      return Tagged("empty");
    case ole::varNull:
      return Tagged("null");
    case ole::varSmallint:
      return Tagged("i2", value.AsSmallInt());
    case ole::varInteger:
      return Tagged("i4", value.AsInteger());
    case ole::varInt64:
      return Tagged("i8", value.AsInt64());
    case ole::varDouble: {
      const double d = value.AsDouble();
      if (!std::isfinite(d)) Untransmittable("un número real que no es finito");
      return Tagged("r8", d);
    }
    case ole::varCurrency:
      return Tagged("cy", CurrencyText(value.AsCurrency()));
    case ole::varDate: {
      const double d = value.AsDateTime();
      if (!std::isfinite(d)) Untransmittable("una fecha que no es finita");
      return Tagged("date", d);
    }
    case ole::varBoolean:
      return Tagged("bool", value.AsBoolean());
    case ole::varOleStr:
      return Tagged("str", rtl::ToUtf8(value.AsString()));
    case ole::varVariant: {
      if (level >= kMaxValueNesting)
        Untransmittable("listas anidadas en más de " + std::to_string(kMaxValueNesting) + " niveles");
      const rtl::Integer low = ole::VarArrayLowBound(value);
      const rtl::Integer high = ole::VarArrayHighBound(value);
      const auto count = static_cast<std::size_t>(static_cast<std::int64_t>(high) - low + 1);
      if (count > kMaxArrayElements)
        Untransmittable("una lista de más de " + std::to_string(kMaxArrayElements) + " elementos");
      Json items = Json::array();
      for (std::int64_t i = low; i <= high; ++i)
        items.push_back(ToJson(value[static_cast<rtl::Integer>(i)], level + 1));
      return Tagged("array", std::move(items));
    }
    default:
      Untransmittable("tipo de variante " + rtl::ToUtf8(ole::VarTypeAsText(value.VarType())));
  }
}

template <typename T>
T IntegerValue(const Json& v, const Path& at, const char* what) {
  if (!v.is_number_integer()) Malformed(at, std::string("se esperaba un entero (") + what + ")");
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      Malformed(at, std::to_string(u) + " fuera del rango de un " + what);
    return static_cast<T>(u);
  }
  const auto s = v.get<std::int64_t>();
  if (s < std::numeric_limits<T>::min() || s > std::numeric_limits<T>::max())
    Malformed(at, std::to_string(s) + " fuera del rango de un " + what);
  return static_cast<T>(s);
}

double RealValue(const Json& v, const Path& at) {
  if (!v.is_number()) Malformed(at, "se esperaba un número");
  const double d = v.get<double>();
  if (!std::isfinite(d)) Malformed(at, "número fuera de rango");
  return d;
}

ole::Variant FromJson(const Json& node, const Path& at, int level) {
  Object(node, at);
  const std::string tag = Utf8Member(node, "t", at);
  const bool hasPayload = node.contains("v");
  const std::size_t expectedSize = hasPayload ? 2 : 1;
  if (node.size() != expectedSize) Malformed(at, "miembros de más en un valor");
  if (tag == "empty" || tag == "null") {
    if (hasPayload) Malformed(at, "un valor \"" + tag + "\" no lleva \"v\"");
    return tag == "null" ? ole::Variant::Null() : ole::Variant();
  }
  const Json& v = Member(node, "v", at);
  const Path vAt = at.Member("v");
  if (tag == "i2") return ole::Variant(IntegerValue<rtl::SmallInt>(v, vAt, "entero de 16 bits"));
  if (tag == "i4") return ole::Variant(IntegerValue<rtl::Integer>(v, vAt, "entero de 32 bits"));
  if (tag == "i8") return ole::Variant(IntegerValue<rtl::Int64>(v, vAt, "entero de 64 bits"));
  if (tag == "r8") return ole::Variant(RealValue(v, vAt));
  if (tag == "date") {
    const double d = RealValue(v, vAt);
    if (d < kFirstDate || d >= kDateLimit) Malformed(vAt, "fecha fuera de rango");
    return ole::VarFromDateTime(d);
  }
  if (tag == "cy") {
    if (!v.is_string()) Malformed(vAt, "se esperaba un texto decimal");
    rtl::Currency c;
    if (!ParseCurrency(v.get_ref<const std::string&>(), c))
      Malformed(vAt, "moneda no válida (se espera un decimal con hasta 4 decimales)");
    return ole::Variant(c);
  }
  if (tag == "bool") {
    if (!v.is_boolean()) Malformed(vAt, "se esperaba un booleano");
    return ole::Variant(v.get<bool>());
  }
  if (tag == "str") {
    if (!v.is_string()) Malformed(vAt, "se esperaba un texto");
    return ole::Variant(rtl::FromUtf8(v.get_ref<const std::string&>()));
  }
  if (tag == "array") {
    if (level >= kMaxValueNesting)
      Malformed(at, "listas anidadas en más de " + std::to_string(kMaxValueNesting) + " niveles");
    if (!v.is_array()) Malformed(vAt, "se esperaba una lista");
    if (v.size() > kMaxArrayElements)
      Malformed(vAt, "más de " + std::to_string(kMaxArrayElements) + " elementos");
    std::vector<ole::Variant> items;
    items.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) items.push_back(FromJson(v[i], vAt.Element(i), level + 1));
    return ole::VarArrayOf(std::move(items));
  }
  Malformed(at.Member("t"), "etiqueta desconocida \"" + tag + "\"");
}

}  // namespace

Json ValueToJson(const ole::Variant& value) { return ToJson(value, 0); }

ole::Variant ValueFromJson(const Json& node, const Path& at) { return FromJson(node, at, 0); }

}  // namespace datasnap::json

namespace datasnap {

std::string EncodeValue(const ole::Variant& value) { return json::Dump(json::ValueToJson(value)); }

ole::Variant DecodeValue(std::string_view body) {
  return json::ValueFromJson(json::Parse(body), json::kRoot);
}

}  // namespace datasnap
