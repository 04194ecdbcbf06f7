// Values V of the protocol <-> ole::Variant.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/datasnap/json_document.h"
#include "platform/rtl/utf.h"

namespace datasnap::json {

namespace {

// The platform's date range: 01/01/0001 to the end of 31/12/9999.
constexpr double kFirstDate = -693594.0;
// The limit is exclusive so that times on the last day pass: 2958465.75, six in the evening of
// 31/12/9999, is accepted and 2958466.0 is refused.
constexpr double kDateLimit = 2958466.0;

// Write can end up here after earlier elements of an array are already in the writer. That partial
// text stays there, so a caller that goes on using the writer has to rewind it first.
[[noreturn]] void Untransmittable(std::string_view what) {
  throw EProtocolError(u"Valor no transmisible: " + rtl::FromUtf8(what));
}

// Currency as an exact decimal text with four places ("-12.3400").
std::string CurrencyText(rtl::Currency c) {
  const bool negative = c.scaled < 0;
  // Through unsigned so the most negative value has a magnitude too.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(c.scaled) : static_cast<std::uint64_t>(c.scaled);
  char buffer[32];
  char* p = buffer;
  if (negative) *p++ = '-';
  p = std::to_chars(p, buffer + sizeof buffer, magnitude / rtl::Currency::kScale).ptr;
  *p++ = '.';
  auto fraction = magnitude % rtl::Currency::kScale;
  // The four places are filled from the right, which keeps leading zeros: a scaled value of 500
  // gives "0" before the point and "0500" after it. p stays on the first place, so the text ends
  // at p + 4.
  for (int k = 3; k >= 0; --k) {
    p[k] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return std::string(buffer, p + 4);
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
  // Adds one digit, testing the bound before multiplying because signed overflow is undefined.
  // With acc at -922337203685477580, a digit 8 lands exactly on the minimum and is taken; a digit
  // 9 raises the bound to -922337203685477579 and is refused.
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
  // At least one digit must stand before the point, so "", "-" and ".5" are all refused.
  if (i == intStart) return false;
  int places = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // A fifth place is refused even when it is a zero, so "1.50000" does not parse; nothing is
      // rounded.
      if (++places > 4 || !push(s[i])) return false;
      ++i;
    }
    if (places == 0) return false;
  }
  if (i != s.size()) return false;
  // Missing places are filled with zeros to reach the scale: "12.5" has accumulated -125 with one
  // place, three zeros make it -125000, and the sign change below gives 125000.
  for (; places < 4; ++places)
    if (!push('0')) return false;
  if (!negative) {
    // The minimum has no positive counterpart in 64 bits, so negating it would overflow. It is
    // valid only when the text had a minus sign.
    if (acc == kMin) return false;
    acc = -acc;
  }
  out.scaled = acc;
  return true;
}

// Leaves the object open: the caller adds "v" where the tag takes one, then closes the object.
void WriteTag(Writer& w, std::string_view tag) {
  w.BeginObject();
  w.Key("t");
  w.String(tag);
}

// Writes one value as a tagged object, calling itself for array elements with level one higher.
// Each case opens the object through WriteTag and the shared EndObject after the switch closes it,
// so a new case must leave by break. Its tag also has to be known to TagOf and Payload.
void Write(Writer& w, const ole::Variant& value, int level) {
  switch (value.VarType() & ole::varTypeMask) {
    case ole::varEmpty:
      WriteTag(w, "empty");
      break;
    case ole::varNull:
      WriteTag(w, "null");
      break;
    case ole::varSmallint:
      WriteTag(w, "i2");
      w.Key("v");
      w.Integer(value.AsSmallInt());
      break;
    case ole::varInteger:
      WriteTag(w, "i4");
      w.Key("v");
      w.Integer(value.AsInteger());
      break;
    case ole::varInt64:
      WriteTag(w, "i8");
      w.Key("v");
      w.Integer(value.AsInt64());
      break;
    case ole::varDouble: {
      const double d = value.AsDouble();
      // JSON has no form for infinities or NaN. The test comes before WriteTag, so a refused
      // number leaves no half-written object of its own.
      if (!std::isfinite(d)) Untransmittable("un número real que no es finito");
      WriteTag(w, "r8");
      w.Key("v");
      w.Real(d);
      break;
    }
    case ole::varCurrency:
      WriteTag(w, "cy");
      w.Key("v");
      w.String(std::string_view(CurrencyText(value.AsCurrency())));
      break;
    case ole::varDate: {
      const double d = value.AsDateTime();
      if (!std::isfinite(d)) Untransmittable("una fecha que no es finita");
      WriteTag(w, "date");
      w.Key("v");
      w.Real(d);
      break;
    }
    case ole::varBoolean:
      WriteTag(w, "bool");
      w.Key("v");
      w.Boolean(value.AsBoolean());
      break;
    case ole::varOleStr:
      WriteTag(w, "str");
      w.Key("v");
      w.String(rtl::StringView(value.AsString()));
      break;
    case ole::varVariant: {
      // The outermost value has level 0, so exactly kMaxValueNesting arrays may be nested. Payload
      // applies the same test when reading, and the two must change together.
      if (level >= kMaxValueNesting)
        Untransmittable("listas anidadas en más de " + std::to_string(kMaxValueNesting) + " niveles");
      const rtl::Integer low = ole::VarArrayLowBound(value);
      const rtl::Integer high = ole::VarArrayHighBound(value);
      // Counted in 64 bits because the span of two 32-bit bounds can exceed 32 bits. An empty
      // array, with its high bound one below the low one, counts 0.
      const auto count = static_cast<std::size_t>(static_cast<std::int64_t>(high) - low + 1);
      if (count > kMaxArrayElements)
        Untransmittable("una lista de más de " + std::to_string(kMaxArrayElements) + " elementos");
      WriteTag(w, "array");
      w.Key("v");
      w.BeginArray();
      // The bounds themselves are not transmitted, only the elements in order. The 64-bit counter
      // can step past the highest 32-bit index without overflowing.
      for (std::int64_t i = low; i <= high; ++i) Write(w, value[static_cast<rtl::Integer>(i)], level + 1);
      w.EndArray();
      break;
    }
    default:
      Untransmittable("tipo de variante " + rtl::ToUtf8(ole::VarTypeAsText(value.VarType())));
  }
  w.EndObject();
}

// Reads a whole number that must fit T. Parsing goes through 64 bits first, so 70000 for a 16-bit
// value parses and then fails the range test, while a number too long for 64 bits fails in
// from_chars. "2.0" and "1e3" are refused because they are not written as integers.
template <typename T>
T IntegerValue(Reader& r, const Path& at, const char* what) {
  if (r.Peek() != Reader::Kind::Number) Malformed(at, std::string("se esperaba un entero (") + what + ")");
  const Reader::Number n = r.ReadNumber();
  if (!n.integral) Malformed(at, std::string("se esperaba un entero (") + what + ")");
  std::int64_t v = 0;
  const auto [end, error] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), v);
  if (error != std::errc() || end != n.text.data() + n.text.size() || v < std::numeric_limits<T>::min() ||
      v > std::numeric_limits<T>::max())
    Malformed(at, std::string(n.text) + " fuera del rango de un " + what);
  return static_cast<T>(v);
}

double RealValue(Reader& r, const Path& at) {
  if (r.Peek() != Reader::Kind::Number) Malformed(at, "se esperaba un número");
  const Reader::Number n = r.ReadNumber();
  double d = 0;
  // from_chars reports both 1e400 and 1e-400 as out of range and leaves d untouched. strtod tells
  // them apart: the first becomes infinite and fails the finite test below, the second becomes 0
  // and is accepted.
  const auto [end, error] = std::from_chars(n.text.data(), n.text.data() + n.text.size(), d);
  if (error == std::errc::result_out_of_range) {
    // Too small reads as zero or a denormal; too large is out of range.
    d = std::strtod(std::string(n.text).c_str(), nullptr);
  } else if (error != std::errc() || end != n.text.data() + n.text.size()) {
    Malformed(at, "se esperaba un número");
  }
  if (!std::isfinite(d)) Malformed(at, "número fuera de rango");
  return d;
}

// Declared ahead because Payload and Read call each other: an array's elements are complete tagged
// values.
ole::Variant Read(Reader& r, const Path& at, int level);

enum class Tag { Empty, Null, I2, I4, I8, R8, Cy, Date, Bool, Str, Array, Unknown };

// Matching is exact, case included. An unknown tag raises nothing here, so that Payload can report
// it with the path of "t".
Tag TagOf(std::string_view t) noexcept {
  if (t == "str") return Tag::Str;
  if (t == "r8") return Tag::R8;
  if (t == "i4") return Tag::I4;
  if (t == "i2") return Tag::I2;
  if (t == "null") return Tag::Null;
  if (t == "date") return Tag::Date;
  if (t == "cy") return Tag::Cy;
  if (t == "i8") return Tag::I8;
  if (t == "bool") return Tag::Bool;
  if (t == "empty") return Tag::Empty;
  if (t == "array") return Tag::Array;
  return Tag::Unknown;
}

// The payload "v" of a value tagged `tag` (written `tagText`).
ole::Variant Payload(Reader& r, Tag tag, std::string_view tagText, const Path& at, int level) {
  const Path vAt = at.Member("v");
  switch (tag) {
    case Tag::Str: {
      if (r.Peek() != Reader::Kind::String) Malformed(vAt, "se esperaba un texto");
      rtl::String text;
      r.ReadString(text);
      return ole::Variant(std::move(text));
    }
    case Tag::R8:
      return ole::Variant(RealValue(r, vAt));
    case Tag::I4:
      return ole::Variant(IntegerValue<rtl::Integer>(r, vAt, "entero de 32 bits"));
    case Tag::I2:
      return ole::Variant(IntegerValue<rtl::SmallInt>(r, vAt, "entero de 16 bits"));
    case Tag::I8:
      return ole::Variant(IntegerValue<rtl::Int64>(r, vAt, "entero de 64 bits"));
    case Tag::Date: {
      const double d = RealValue(r, vAt);
      if (d < kFirstDate || d >= kDateLimit) Malformed(vAt, "fecha fuera de rango");
      return ole::VarFromDateTime(d);
    }
    case Tag::Cy: {
      if (r.Peek() != Reader::Kind::String) Malformed(vAt, "se esperaba un texto decimal");
      rtl::Currency c;
      // The view may point into the reader's own buffer and lasts only until the next ReadView, so
      // it is parsed at once.
      if (!ParseCurrency(r.ReadView(), c))
        Malformed(vAt, "moneda no válida (se espera un decimal con hasta 4 decimales)");
      return ole::Variant(c);
    }
    case Tag::Bool:
      return ole::Variant(ReadBool(r, vAt));
    case Tag::Array: {
      if (level >= kMaxValueNesting)
        Malformed(at, "listas anidadas en más de " + std::to_string(kMaxValueNesting) + " niveles");
      if (r.Peek() != Reader::Kind::Array) Malformed(vAt, "se esperaba una lista");
      r.BeginArray();
      std::vector<ole::Variant> items;
      while (r.NextElement()) {
        // Tested before each element is read, so an overlong list stops at the limit instead of
        // being decoded whole first.
        if (items.size() >= kMaxArrayElements)
          Malformed(vAt, "más de " + std::to_string(kMaxArrayElements) + " elementos");
        items.push_back(Read(r, vAt.Element(items.size()), level + 1));
      }
      return ole::VarArrayOf(std::move(items));
    }
    case Tag::Empty:
    case Tag::Null:
      Malformed(at, "un valor \"" + std::string(tagText) + "\" no lleva \"v\"");
    case Tag::Unknown:
      break;
  }
  Malformed(at.Member("t"), "etiqueta desconocida \"" + std::string(tagText) + "\"");
}

// Read calls this only for a name that does not fit its place. A "t" or "v" arriving here has
// already been read once in the same object, hence the separate message for repeated members.
[[noreturn]] void Surplus(const Path& at, std::string_view name) {
  if (name == "t" || name == "v") Malformed(at, "miembro repetido \"" + std::string(name) + "\"");
  Malformed(at, "miembros de más en un valor");
}

// {"t": tag, "v": payload}: "t" first (as this codec writes it) is read straight through; "v"
// first is kept aside until the tag is known.
ole::Variant Read(Reader& r, const Path& at, int level) {
  Require(r, Reader::Kind::Object, at);
  r.BeginObject();
  std::string_view name;
  if (!r.NextMember(name)) MissingMember(at, "t");
  std::string tagText;
  std::string_view deferred;
  if (name == "v") {
    // The payload cannot be decoded before its tag is known, so only its syntax is checked now and
    // its text is kept.
    deferred = r.SkipValue();
    if (!r.NextMember(name)) MissingMember(at, "t");
  }
  if (name != "t") Surplus(at, name);
  Require(r, Reader::Kind::String, at.Member("t"));
  // Copied because the view dies at the next ReadView, which Payload may make while the tag text
  // is still needed for a fault.
  tagText.assign(r.ReadView());
  const Tag tag = TagOf(tagText);
  const bool bare = tag == Tag::Empty || tag == Tag::Null;
  // A skipped value has at least one character, so an empty view means that "t" came first.
  if (deferred.empty()) {
    if (!r.NextMember(name)) {
      if (bare) return tag == Tag::Null ? ole::Variant::Null() : ole::Variant();
      MissingMember(at, "v");
    }
    if (name != "v") Surplus(at, name);
    ole::Variant result = Payload(r, tag, tagText, at, level);
    // This call also consumes the closing brace, so it is needed even when no further member is
    // expected.
    if (r.NextMember(name)) Surplus(at, name);
    return result;
  }
  if (r.NextMember(name)) Surplus(at, name);
  if (bare) Malformed(at, "un valor \"" + tagText + "\" no lleva \"v\"");
  Reader part = r.Part(deferred);
  return Payload(part, tag, tagText, at, level);
}

}  // namespace

void WriteValue(Writer& writer, const ole::Variant& value) { Write(writer, value, 0); }

// Gives the same form as the varOleStr case of Write, for text that is already UTF-8, without
// building a Variant.
void WriteTextValue(Writer& writer, std::string_view utf8) {
  WriteTag(writer, "str");
  writer.Key("v");
  writer.String(utf8);
  writer.EndObject();
}

ole::Variant ReadValue(Reader& reader, const Path& at) { return Read(reader, at, 0); }

}  // namespace datasnap::json

namespace datasnap {

std::string EncodeValue(const ole::Variant& value) {
  json::Writer writer;
  json::WriteValue(writer, value);
  return writer.Finish();
}

ole::Variant DecodeValue(std::string_view body) {
  return json::Body(body, false).Decode([](json::Reader& r) { return json::ReadValue(r, json::kRoot); });
}

}  // namespace datasnap
