#pragma once
// Inside the codec only: a strict pull reader of JSON text (RFC 8259) that hands the decoders
// one token at a time, so a body becomes its platform types without a tree in between.
//
// Strict: bad syntax, invalid UTF-8 (overlong forms, encoded surrogates, past U+10FFFF),
// unpaired \u surrogates, raw control characters in strings, nesting past the reader's depth
// and text after the value raise EProtocolError "Mensaje mal formado: no es JSON válido (...)".
// Content checks (types, members, ranges) are the decoders' work.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/rtl/types.h"

namespace datasnap::json {

class Reader {
 public:
  enum class Kind { Object, Array, String, Number, Boolean, Null };

  struct Number {
    std::string_view text;  // as written, grammar already checked
    bool integral = false;  // no fraction and no exponent
  };

  // Reads `text`, allowing objects and arrays nested `maxDepth` levels. A reader of a part of a
  // larger body starts at that part's depth and reports places from its offset.
  Reader(std::string_view text, std::size_t maxDepth, std::size_t depth = 0, std::size_t offset = 0);

  // The kind of the next value (leading white space skipped); a byte that starts no value is a
  // fault.
  Kind Peek() {
    SkipSpace();
    if (pos_ < text_.size()) {
      switch (text_[pos_]) {
        case '{':
          return Kind::Object;
        case '"':
          return Kind::String;
        case '[':
          return Kind::Array;
        default:
          break;
      }
    }
    return PeekOther();
  }

  // Objects: BeginObject, then NextMember until it answers false (it consumes the closing brace).
  // Each member's value must be read or skipped before the next NextMember.
  void BeginObject();
  // The next member's name (valid until the next call on this reader), or false at the end.
  bool NextMember(std::string_view& name);

  // Arrays: BeginArray, then NextElement until false; read each element in between.
  void BeginArray();
  bool NextElement();

  // Scalars. A value of another kind is a fault of syntax: a caller that expects a kind checks
  // Peek first, to say what it expected.
  void ReadString(rtl::String& out);
  void ReadUtf8(std::string& out);
  // The text as UTF-8, valid until the next ReadView on this reader.
  std::string_view ReadView();
  Number ReadNumber();
  bool ReadBoolean();
  void ReadNull();

  // Checks and passes over the next value; gives its text, for a part read later with Part().
  std::string_view SkipValue();
  // A reader of `text` taken from this one by SkipValue, at the depth this reader is at now.
  Reader Part(std::string_view text) const;

  // Only white space may follow the value.
  void Finish();

  // For a body read while it arrives: true when only white space is left of the text so far.
  bool Exhausted() noexcept {
    SkipSpace();
    return pos_ >= text_.size();
  }
  // Goes on over `longer`, the same text with more received after it (it may have moved).
  void Extend(std::string_view longer) noexcept { text_ = longer; }

 private:
  [[noreturn]] void Fault(std::string_view what) const;
  [[noreturn]] void FaultAt(std::size_t at, std::string_view what) const;
  void SkipSpace() noexcept {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }
  Kind PeekOther();
  void Expect(char c);
  void Enter();
  template <typename Sink>
  void ScanString(Sink& sink);
  // The string at pos_ as UTF-8: in place when it has no escapes, else unescaped into scratch.
  std::string_view ReadRaw(std::string& scratch);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t maxDepth_;
  std::size_t depth_;
  std::size_t offset_;
  bool first_ = false;       // the container just opened has no member or element yet
  std::string keyBuffer_;    // a member name that had escapes
  std::string valueBuffer_;  // a text read with ReadView that had escapes
};

}  // namespace datasnap::json
