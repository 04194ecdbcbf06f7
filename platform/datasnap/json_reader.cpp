/*
 * Reads JSON on demand from a text it does not copy: the caller peeks at the kind of the next
 * value, then reads it, skips it, or walks it with a Begin call followed by Next calls until they
 * return false. The cursor, the nesting depth and a flag for the first entry are the state these
 * calls share, so each entry must be consumed before the next is asked for. Strings pass through
 * one scanner that checks them and feeds a sink, which decides whether they become UTF-16, UTF-8
 * or nothing. Bad syntax throws EProtocolError with the byte position. Finish belongs after the
 * outermost value, to refuse trailing text.
 */
#include "platform/datasnap/json_reader.h"

#include "platform/datasnap/json_codec.h"
#include "platform/datasnap/utf8_sequence.h"
#include "platform/rtl/utf.h"

namespace datasnap::json {

namespace {

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Receives a string's content as runs of plain ASCII and single code points.
struct Utf16Sink {
  rtl::String& out;
  void Run(std::string_view ascii) {
    // ASCII maps one byte to one UTF-16 unit, so the string grows once for the whole run and is
    // filled by index.
    const std::size_t at = out.size();
    out.resize(at + ascii.size());
    for (std::size_t k = 0; k < ascii.size(); ++k) out[at + k] = static_cast<char16_t>(ascii[k]);
  }
  void Sequence(std::string_view, char32_t cp) { CodePoint(cp); }
  void CodePoint(char32_t cp) {
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // Above the basic plane a surrogate pair is needed. For U+1F600 the remainder is 0xF600: its
      // upper bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
};

struct Utf8Sink {
  std::string& out;
  void Run(std::string_view ascii) { out.append(ascii); }
  // The scanner has already validated these bytes, so they are copied as they are; CodePoint below
  // has to encode, because it receives characters written as escapes.
  void Sequence(std::string_view bytes, char32_t) { out.append(bytes); }
  void CodePoint(char32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      // U+00E9 shows the split: the upper bits, 3, give 0xC3 and the lower six, 0x29, give 0xA9.
      // The longer forms cut off further groups of six bits in the same way.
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
};

// Counts nothing: for strings that are only checked and passed over.
struct NoSink {
  void Run(std::string_view) noexcept {}
  void Sequence(std::string_view, char32_t) noexcept {}
  void CodePoint(char32_t) noexcept {}
};

}  // namespace

// A reader over a slice starts with a depth and an offset taken from its parent; the offset is
// where the slice begins in the whole message.
Reader::Reader(std::string_view text, std::size_t maxDepth, std::size_t depth, std::size_t offset)
    : text_(text), maxDepth_(maxDepth), depth_(depth), offset_(offset) {}

void Reader::Fault(std::string_view what) const { FaultAt(pos_, what); }

// The position is counted from 0 within this reader's text and reported from 1 within the message:
// index 4 in a part that starts at offset 100 is byte 105.
void Reader::FaultAt(std::size_t at, std::string_view what) const {
  throw EProtocolError(u"Mensaje mal formado: no es JSON válido (" + rtl::FromUtf8(what) + u" en el byte " +
                       rtl::FromUtf8(std::to_string(offset_ + at + 1)) + u")");
}

void Reader::Expect(char c) {
  SkipSpace();
  if (pos_ >= text_.size()) Fault("fin inesperado");
  if (text_[pos_] != c) Fault(std::string("se esperaba '") + c + "'");
  ++pos_;
}

// Judges by the first byte alone and does not move, so 't' is taken as a boolean before the rest
// of the literal is known; ReadBoolean checks that. White space must already have been passed, as
// it would fault here.
Reader::Kind Reader::PeekOther() {
  if (pos_ >= text_.size()) Fault("fin inesperado");
  const char c = text_[pos_];
  switch (c) {
    case '{':
      return Kind::Object;
    case '[':
      return Kind::Array;
    case '"':
      return Kind::String;
    case 't':
    case 'f':
      return Kind::Boolean;
    case 'n':
      return Kind::Null;
    default:
      if (c == '-' || IsDigit(c)) return Kind::Number;
      Fault("carácter inesperado");
  }
}

// The depth is raised before the comparison, so with a limit of 2 the third nested bracket throws.
// This also bounds the recursion in SkipValue.
void Reader::Enter() {
  if (++depth_ > maxDepth_)
    throw EProtocolError(u"Mensaje mal formado: anidamiento de más de " +
                         rtl::FromUtf8(std::to_string(maxDepth_)) + u" niveles");
  ++pos_;
  first_ = true;
}

void Reader::BeginObject() {
  if (Peek() != Kind::Object) Fault("se esperaba '{'");
  Enter();
}

// Returns true with the cursor after the colon, ready for the value, and false once the closing
// brace is consumed. The name may point into keyBuffer_, so it must be used or copied before
// another member name is read.
bool Reader::NextMember(std::string_view& name) {
  SkipSpace();
  if (pos_ >= text_.size()) Fault("fin inesperado");
  if (text_[pos_] == '}') {
    ++pos_;
    --depth_;
    // The object just closed was itself an entry of whatever encloses it, so the next entry out
    // there needs a comma.
    first_ = false;
    return false;
  }
  if (!first_) {
    if (text_[pos_] != ',') Fault("se esperaba ',' o '}'");
    ++pos_;
    SkipSpace();
  }
  first_ = false;
  // A name is required after a comma, which is why {"a":1,} is refused.
  if (pos_ >= text_.size() || text_[pos_] != '"') Fault("se esperaba el nombre de un miembro");
  name = ReadRaw(keyBuffer_);
  Expect(':');
  return true;
}

void Reader::BeginArray() {
  if (Peek() != Kind::Array) Fault("se esperaba '['");
  Enter();
}

// After a comma it returns true without looking further. For [1,] the second call leaves the
// cursor on the bracket, which no value can begin with, so the fault comes from the read that
// follows.
bool Reader::NextElement() {
  SkipSpace();
  if (pos_ >= text_.size()) Fault("fin inesperado");
  if (text_[pos_] == ']') {
    ++pos_;
    --depth_;
    first_ = false;
    return false;
  }
  if (!first_) {
    if (text_[pos_] != ',') Fault("se esperaba ',' o ']'");
    ++pos_;
  }
  first_ = false;
  return true;
}

template <typename Sink>
void Reader::ScanString(Sink& sink) {
  // pos_ is at the opening quote.
  ++pos_;
  // The loop takes a run of plain ASCII, then deals with the one thing that ended it: the closing
  // quote, a control character, an escape or a multi-byte sequence. On return the cursor is just
  // past the closing quote.
  const std::size_t size = text_.size();
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
  for (;;) {
    const std::size_t runStart = pos_;
    while (pos_ < size) {
      const unsigned char c = byteAt(pos_);
      if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
      ++pos_;
    }
    if (pos_ > runStart) sink.Run(text_.substr(runStart, pos_ - runStart));
    if (pos_ >= size) Fault("texto sin cerrar");
    const unsigned char c = byteAt(pos_);
    if (c == '"') {
      ++pos_;
      return;
    }
    if (c < 0x20) Fault("carácter de control sin escapar en un texto");
    if (c == '\\') {
      if (pos_ + 1 >= size) Fault("texto sin cerrar");
      const char e = text_[pos_ + 1];
      const auto hex4 = [&](std::size_t at) {
        // Checked before the four digits are read, so an escape cut off by the end of the text
        // never reads past it. The fault points at the digits, not at the backslash.
        if (at + 4 > size) FaultAt(at, "escape \\u incompleto");
        int v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
          const int d = HexDigit(text_[at + k]);
          if (d < 0) FaultAt(at, "escape \\u no válido");
          v = v * 16 + d;
        }
        return static_cast<char32_t>(v);
      };
      switch (e) {
        case '"':
        case '\\':
        case '/':
          sink.CodePoint(static_cast<char32_t>(e));
          pos_ += 2;
          break;
        case 'b':
          sink.CodePoint(U'\b');
          pos_ += 2;
          break;
        case 'f':
          sink.CodePoint(U'\f');
          pos_ += 2;
          break;
        case 'n':
          sink.CodePoint(U'\n');
          pos_ += 2;
          break;
        case 'r':
          sink.CodePoint(U'\r');
          pos_ += 2;
          break;
        case 't':
          sink.CodePoint(U'\t');
          pos_ += 2;
          break;
        case 'u': {
          char32_t cp = hex4(pos_ + 2);
          // A low surrogate is valid only as the second half of a pair, and the branch below
          // consumes it there, so meeting one here means it stands alone.
          if (cp >= 0xDC00 && cp <= 0xDFFF) Fault("sustituto UTF-16 sin pareja");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            const std::size_t low = pos_ + 6;
            if (low + 1 >= size || text_[low] != '\\' || text_[low + 1] != 'u')
              Fault("sustituto UTF-16 sin pareja");
            const char32_t second = hex4(low + 2);
            if (second < 0xDC00 || second > 0xDFFF) Fault("sustituto UTF-16 sin pareja");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (second - 0xDC00);
            pos_ += 6;
          }
          sink.CodePoint(cp);
          pos_ += 6;
          break;
        }
        default:
          Fault("escape no válido");
      }
      continue;
    }
    // A multi-byte UTF-8 sequence, in the ranges of RFC 3629 only.
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(text_, pos_, cp);
    if (length == 0) Fault("UTF-8 no válido");
    sink.Sequence(text_.substr(pos_, length), cp);
    pos_ += length;
  }
}

// The view returned points into the message or into scratch, so it lasts no longer than the text
// or the next use of that buffer.
std::string_view Reader::ReadRaw(std::string& scratch) {
  // Text of plain ASCII without escapes, the common case, is handed out in place.
  const std::size_t start = pos_ + 1;
  std::size_t i = start;
  while (i < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[i]);
    if (c < 0x20 || c >= 0x80 || c == '\\') break;
    if (c == '"') {
      pos_ = i + 1;
      return text_.substr(start, i - start);
    }
    ++i;
  }
  // The quick scan has not moved the cursor, so the full scan starts again at the opening quote.
  // An unclosed text also ends up here and gets its fault from ScanString.
  scratch.clear();
  Utf8Sink sink{scratch};
  ScanString(sink);
  return scratch;
}

// Uses a buffer of its own, so reading a value does not overwrite a member name still held in
// keyBuffer_.
std::string_view Reader::ReadView() {
  if (Peek() != Kind::String) Fault("se esperaba un texto");
  return ReadRaw(valueBuffer_);
}

// Old contents are dropped but their storage can be reused. An escaped quote makes the reservation
// too short, in which case the string simply grows. A fault midway leaves the part decoded so far.
void Reader::ReadString(rtl::String& out) {
  if (Peek() != Kind::String) Fault("se esperaba un texto");
  out.clear();
  // Room for the text up to the next quote: one allocation for nearly every text.
  if (const auto close = text_.find('"', pos_ + 1); close != std::string_view::npos)
    out.reserve(close - pos_ - 1);
  Utf16Sink sink{out};
  ScanString(sink);
}

void Reader::ReadUtf8(std::string& out) {
  if (Peek() != Kind::String) Fault("se esperaba un texto");
  out.clear();
  Utf8Sink sink{out};
  ScanString(sink);
}

// Checks the grammar and hands back the digits unconverted, so the caller chooses the type and
// deals with overflow.
Reader::Number Reader::ReadNumber() {
  if (Peek() != Kind::Number) Fault("se esperaba un número");
  const std::size_t start = pos_;
  const std::size_t size = text_.size();
  bool integral = true;
  if (text_[pos_] == '-') ++pos_;
  if (pos_ >= size || !IsDigit(text_[pos_])) Fault("número mal formado");
  // A leading zero stands alone: for 012 the number ends after the 0, and the remaining digits
  // fault when the next separator or the end is expected.
  if (text_[pos_] == '0') {
    ++pos_;
  } else {
    while (pos_ < size && IsDigit(text_[pos_])) ++pos_;
  }
  if (pos_ < size && text_[pos_] == '.') {
    // Decided by notation, not by value: 1.0 and 1e2 both count as not integral.
    integral = false;
    ++pos_;
    if (pos_ >= size || !IsDigit(text_[pos_])) Fault("número mal formado");
    while (pos_ < size && IsDigit(text_[pos_])) ++pos_;
  }
  if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    integral = false;
    ++pos_;
    if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= size || !IsDigit(text_[pos_])) Fault("número mal formado");
    while (pos_ < size && IsDigit(text_[pos_])) ++pos_;
  }
  return Number{text_.substr(start, pos_ - start), integral};
}

bool Reader::ReadBoolean() {
  if (Peek() != Kind::Boolean) Fault("se esperaba un booleano");
  // Near the end of the text substr returns what is left, so a literal cut short fails to match
  // and is not read out of bounds.
  if (text_.substr(pos_, 4) == "true") {
    pos_ += 4;
    return true;
  }
  if (text_.substr(pos_, 5) == "false") {
    pos_ += 5;
    return false;
  }
  Fault("literal no válido");
}

void Reader::ReadNull() {
  if (Peek() != Kind::Null || text_.substr(pos_, 4) != "null") Fault("literal no válido");
  pos_ += 4;
}

// Passes over a value with the same checks as reading it and returns exactly its text, without
// surrounding space. ReadPacket relies on this to parse the slice later through Part.
std::string_view Reader::SkipValue() {
  const Kind kind = Peek();
  const std::size_t start = pos_;
  switch (kind) {
    case Kind::Object: {
      BeginObject();
      std::string_view name;
      while (NextMember(name)) SkipValue();
      break;
    }
    case Kind::Array:
      BeginArray();
      while (NextElement()) SkipValue();
      break;
    case Kind::String: {
      NoSink sink;
      ScanString(sink);
      break;
    }
    case Kind::Number:
      ReadNumber();
      break;
    case Kind::Boolean:
      ReadBoolean();
      break;
    case Kind::Null:
      ReadNull();
      break;
  }
  return text_.substr(start, pos_ - start);
}

// The text must be a view into this reader's own text, since the offset comes from the distance
// between the two pointers. The new reader shares that memory and has its own cursor.
Reader Reader::Part(std::string_view text) const {
  return Reader(text, maxDepth_, depth_, offset_ + static_cast<std::size_t>(text.data() - text_.data()));
}

// White space may follow the value, but anything else is a fault, so two values in a row are not
// accepted as one message.
void Reader::Finish() {
  SkipSpace();
  if (pos_ != text_.size()) Fault("texto de más tras el valor");
}

}  // namespace datasnap::json
