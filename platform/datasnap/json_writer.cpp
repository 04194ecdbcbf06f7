#include "platform/datasnap/json_writer.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace datasnap::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Appends one code point as UTF-8, escaped where JSON needs it.
void PutCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    const char c = static_cast<char>(cp);
    switch (c) {
      case '"':
        out += "\\\"";
        return;
      case '\\':
        out += "\\\\";
        return;
      case '\b':
        out += "\\b";
        return;
      case '\f':
        out += "\\f";
        return;
      case '\n':
        out += "\\n";
        return;
      case '\r':
        out += "\\r";
        return;
      case '\t':
        out += "\\t";
        return;
      default:
        if (cp < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', kHex[cp >> 4], kHex[cp & 0xF]};
          out.append(escape, sizeof escape);
        } else {
          out.push_back(c);
        }
        return;
    }
  }
  if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool PlainAscii(unsigned c) noexcept { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The code point of a well-formed UTF-8 sequence at text[i] and its length; 0 for a bad one.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& cp) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char c = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    cp = c & 0x0F;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    cp = c & 0x07;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  return length;
}

}  // namespace

void Writer::BeginObject() {
  Separate();
  out_.push_back('{');
}

void Writer::EndObject() {
  out_.push_back('}');
  needComma_ = true;
}

void Writer::BeginArray() {
  Separate();
  out_.push_back('[');
}

void Writer::EndArray() {
  out_.push_back(']');
  needComma_ = true;
}

void Writer::Key(std::string_view name) {
  Separate();
  out_.push_back('"');
  out_.append(name);
  out_.append("\":", 2);
}

void Writer::String(rtl::StringView text) {
  Separate();
  out_.push_back('"');
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    std::size_t run = i;
    while (run < size && PlainAscii(text[run])) ++run;
    if (run > i) {
      const std::size_t at = out_.size();
      out_.resize(at + (run - i));
      for (std::size_t k = i; k < run; ++k) out_[at + (k - i)] = static_cast<char>(text[k]);
      i = run;
      if (i >= size) break;
    }
    char32_t cp = text[i++];
    if (cp >= 0xD800 && cp <= 0xDBFF && i < size && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    PutCodePoint(out_, cp);
  }
  out_.push_back('"');
  needComma_ = true;
}

void Writer::String(std::string_view utf8) {
  Separate();
  out_.push_back('"');
  const std::size_t size = utf8.size();
  for (std::size_t i = 0; i < size;) {
    std::size_t run = i;
    while (run < size && PlainAscii(static_cast<unsigned char>(utf8[run]))) ++run;
    if (run > i) {
      out_.append(utf8.substr(i, run - i));
      i = run;
      if (i >= size) break;
    }
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      PutCodePoint(out_, c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(utf8, i, cp);
    if (length == 0) {
      PutCodePoint(out_, 0xFFFD);
      ++i;
    } else {
      out_.append(utf8.substr(i, length));
      i += length;
    }
  }
  out_.push_back('"');
  needComma_ = true;
}

void Writer::Integer(std::int64_t value) {
  Separate();
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, static_cast<std::size_t>(end - buffer));
  needComma_ = true;
}

void Writer::Real(double value) {
  Separate();
  // nlohmann's shortest round-trip form, the one every peer of this protocol already reads.
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, static_cast<std::size_t>(end - buffer));
  needComma_ = true;
}

void Writer::Boolean(bool value) {
  Separate();
  out_.append(value ? "true" : "false");
  needComma_ = true;
}

}  // namespace datasnap::json
