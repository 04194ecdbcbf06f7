#pragma once
// The SQL text of a query as a list of lines. Every change tells the query that owns it, so
// the query can close and read its parameters anew.
#include <functional>

#include "platform/api.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/types.h"

namespace dac {

class PLATFORM_API TSQLStrings {
 public:
  explicit TSQLStrings(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
  TSQLStrings(const TSQLStrings&) = delete;
  TSQLStrings& operator=(const TSQLStrings&) = delete;

  int Count() const noexcept { return lines_.Count(); }
  // Checked access as rtl::TStringList gives it.
  const rtl::String& Strings(int index) const { return lines_.Strings(index); }
  const rtl::String& operator[](int index) const { return lines_.Strings(index); }
  const rtl::TStringList& Lines() const noexcept { return lines_; }

  int Add(rtl::StringView line);
  void Insert(int index, rtl::StringView line);
  void Delete(int index);
  void SetStrings(int index, rtl::StringView line);
  void Clear();
  // Every line followed by CR LF, as the statement is sent.
  rtl::String Text() const { return lines_.Text(); }
  void SetText(rtl::StringView text);
  void Assign(const rtl::TStringList& lines);

 private:
  void Changed() {
    if (onChange_) onChange_();
  }

  rtl::TStringList lines_;
  std::function<void()> onChange_;
};

}  // namespace dac
