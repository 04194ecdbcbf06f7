#pragma once
// Inside the codec only: writes compact JSON straight into one growing buffer, token by token,
// so a body is built without a tree in between. The caller writes a well-formed sequence (a
// value for every member name, containers closed in order); commas are placed here.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/rtl/types.h"

namespace datasnap::json {

class Writer {
 public:
  // `expected`: roughly how long the text will be, so the buffer grows seldom.
  explicit Writer(std::size_t expected = 256);

  void BeginObject() {
    Separate();
    Put('{');
  }
  void EndObject() {
    Put('}');
    needComma_ = true;
  }
  void BeginArray() {
    Separate();
    Put('[');
  }
  void EndArray() {
    Put(']');
    needComma_ = true;
  }
  // A member name: plain ASCII written as it is (the codec's own names).
  void Key(std::string_view name) {
    Separate();
    char* p = Room(name.size() + 3);
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    cur_ = p;
  }

  // Text is escaped as JSON needs; an unpaired surrogate or invalid UTF-8 becomes U+FFFD.
  void String(rtl::StringView text);
  void String(std::string_view utf8);
  void Integer(std::int64_t value);
  // Shortest text that reads back to the same double ("0.1", "3.0", "1e+21"). Requires: finite.
  void Real(double value);
  void Boolean(bool value);

  // A line end between two tokens: white space to JSON. A packet's rows end with one, so a
  // reader of a partly received answer knows where its complete rows end.
  void LineBreak() { Put('\n'); }

  // The text written; the writer is empty afterwards.
  std::string Finish();

  // For a body sent in pieces: the text written since the last DropPending, and dropping it
  // while the document goes on (the buffer is kept for the next piece).
  std::string_view Pending() const noexcept {
    return {buffer_.data(), static_cast<std::size_t>(cur_ - buffer_.data())};
  }
  void DropPending() noexcept { cur_ = buffer_.data(); }

  // A place to come back to, taking back what was written after it (a row that could not be
  // finished). Valid until the next DropPending.
  struct Mark {
    std::size_t at;
    bool needComma;
  };
  Mark Here() const noexcept { return {static_cast<std::size_t>(cur_ - buffer_.data()), needComma_}; }
  void Rewind(Mark mark) noexcept {
    cur_ = buffer_.data() + mark.at;
    needComma_ = mark.needComma;
  }

 private:
  void Separate() {
    if (needComma_) Put(',');
    needComma_ = false;
  }
  // At least `n` free bytes at the returned cursor.
  char* Room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < n) Grow(n);
    return cur_;
  }
  void Grow(std::size_t n);
  void Put(char c) {
    *Room(1) = c;
    ++cur_;
  }
  void Put(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    cur_ += text.size();
  }
  void PutCodePoint(char32_t cp);

  std::string buffer_;  // written up to cur_, spare room up to end_
  char* cur_ = nullptr;
  char* end_ = nullptr;
  bool needComma_ = false;
};

}  // namespace datasnap::json
