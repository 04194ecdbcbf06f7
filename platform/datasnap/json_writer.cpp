/*
 * Turns values into JSON text at a cursor inside a string that is kept larger than the text. Each
 * value first places a pending comma, then asks Room for space, writes through the raw pointer,
 * moves cur_ and marks that a comma is due. Growing can move the buffer, so a pointer from Room is
 * good only until the next call that may grow it. Finish cuts the spare room off and hands the
 * string over.
 */
#include "platform/datasnap/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/datasnap/utf8_sequence.h"

namespace datasnap::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Units from 0x80 up are not plain, so UTF-16 text can be narrowed to char for a whole run without
// losing bits.
bool PlainAscii(unsigned c) noexcept { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

}  // namespace

Writer::Writer(std::size_t expected) {
  buffer_.resize(expected < 64 ? 64 : expected);
  cur_ = buffer_.data();
  end_ = cur_ + buffer_.size();
}

void Writer::Grow(std::size_t n) {
  // The position is kept as an offset because resize may move the buffer and leave cur_ dangling.
  const auto used = static_cast<std::size_t>(cur_ - buffer_.data());
  buffer_.resize(std::max(buffer_.size() * 2, used + n + 64));
  cur_ = buffer_.data() + used;
  end_ = buffer_.data() + buffer_.size();
}

std::string Writer::Finish() {
  buffer_.resize(static_cast<std::size_t>(cur_ - buffer_.data()));
  std::string text = std::move(buffer_);
  buffer_ = std::string();
  // With both pointers equal there is no room left, so the next write goes through Grow and the
  // writer can be used again.
  cur_ = end_ = buffer_.data();
  needComma_ = false;
  return text;
}

// One code point as UTF-8, escaped where JSON needs it.
void Writer::PutCodePoint(char32_t cp) {
  char* p = Room(6);
  if (cp < 0x80) {
    const char c = static_cast<char>(cp);
    const char* escape = nullptr;
    switch (c) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\b':
        escape = "\\b";
        break;
      case '\f':
        escape = "\\f";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\t':
        escape = "\\t";
        break;
      default:
        if (cp < 0x20) {
          const char text[] = {'\\', 'u', '0', '0', kHex[cp >> 4], kHex[cp & 0xF]};
          std::memcpy(p, text, sizeof text);
          cur_ = p + sizeof text;
        } else {
          *p = c;
          cur_ = p + 1;
        }
        return;
    }
    p[0] = escape[0];
    p[1] = escape[1];
    cur_ = p + 2;
    return;
  }
  if (cp < 0x800) {
    *p++ = static_cast<char>(0xC0 | (cp >> 6));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (cp >> 12));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (cp >> 18));
    *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  cur_ = p;
}

void Writer::String(rtl::StringView text) {
  Separate();
  Put('"');
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    std::size_t run = i;
    while (run < size && PlainAscii(text[run])) ++run;
    if (run > i) {
      char* p = Room(run - i);
      for (std::size_t k = i; k < run; ++k) *p++ = static_cast<char>(text[k]);
      cur_ = p;
      i = run;
      if (i >= size) break;
    }
    char32_t cp = text[i++];
    if (cp >= 0xD800 && cp <= 0xDBFF && i < size && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    PutCodePoint(cp);
  }
  Put('"');
  needComma_ = true;
}

void Writer::String(std::string_view utf8) {
  Separate();
  Put('"');
  const std::size_t size = utf8.size();
  for (std::size_t i = 0; i < size;) {
    std::size_t run = i;
    while (run < size && PlainAscii(static_cast<unsigned char>(utf8[run]))) ++run;
    if (run > i) {
      Put(utf8.substr(i, run - i));
      i = run;
      if (i >= size) break;
    }
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      PutCodePoint(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(utf8, i, cp);
    if (length == 0) {
      // Only one byte is passed over, so decoding resumes at the very next one and each
      // undecodable byte yields its own U+FFFD.
      PutCodePoint(0xFFFD);
      ++i;
    } else {
      Put(utf8.substr(i, length));
      i += length;
    }
  }
  Put('"');
  needComma_ = true;
}

void Writer::Integer(std::int64_t value) {
  Separate();
  char* p = Room(24);
  cur_ = std::to_chars(p, p + 24, value).ptr;
  needComma_ = true;
}

void Writer::Real(double value) {
  Separate();
  char* p = Room(64);
  // Zero is left to the other branch because the integer cast would lose the sign of -0.0. Below
  // 1e15 the cast to 64 bits is exact.
  if (value != 0 && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    // Whole numbers (codes, days) are most of them: the same text, "1001.0", without the search
    // for the shortest digits.
    p = std::to_chars(p, p + 24, static_cast<std::int64_t>(value)).ptr;
    *p++ = '.';
    *p++ = '0';
    cur_ = p;
  } else {
    // nlohmann's shortest round-trip form, the one every peer of this protocol already reads.
    cur_ = nlohmann::detail::to_chars(p, p + 64, value);
  }
  needComma_ = true;
}

void Writer::Boolean(bool value) {
  Separate();
  Put(value ? std::string_view("true") : std::string_view("false"));
  needComma_ = true;
}

}  // namespace datasnap::json
