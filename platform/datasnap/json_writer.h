#pragma once
// Inside the codec only: writes compact JSON straight into a string, token by token, so a body
// is built without a tree in between. The caller writes a well-formed sequence (a value for
// every member name, containers closed in order); commas are placed here.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/types.h"

namespace datasnap::json {

class Writer {
 public:
  // Appends to `out`, which must outlive the writer.
  explicit Writer(std::string& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // A member name: plain ASCII written as it is (the codec's own names).
  void Key(std::string_view name);

  // Text is escaped as JSON needs; an unpaired surrogate or invalid UTF-8 becomes U+FFFD.
  void String(rtl::StringView text);
  void String(std::string_view utf8);
  void Integer(std::int64_t value);
  // Shortest text that reads back to the same double ("0.1", "3.0", "1e+21"). Requires: finite.
  void Real(double value);
  void Boolean(bool value);

 private:
  void Separate() {
    if (needComma_) out_.push_back(',');
    needComma_ = false;
  }

  std::string& out_;
  bool needComma_ = false;
};

}  // namespace datasnap::json
