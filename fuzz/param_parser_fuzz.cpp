// The host's extra-parameters string, read as UTF-8 and as raw UTF-16: the parser always ends,
// never reads past the text, and its tokens keep their shape (trimmed, no quotes, no AND).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "entry/ParamParser.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace {

bool BeginsWithAnd(const rtl::String& s) { return s.size() >= 3 && rtl::UpperCase(s.substr(0, 3)) == u"AND"; }

void Check(rtl::StringView text) {
  const entry::TParsedParams parsed = entry::ParseParams(text);
  size_t total = parsed.AndClause.size();
  for (const rtl::String& token : parsed.Tokens) {
    if (token.find(u'"') != rtl::String::npos) std::abort();
    if (token != rtl::Trim(token)) std::abort();
    if (BeginsWithAnd(token)) std::abort();
    total += token.size();
  }
  if (!parsed.AndClause.empty() && !BeginsWithAnd(parsed.AndClause)) std::abort();
  if (total > text.size()) std::abort();
  // Every token costs at least one character of the text, but for the leading blank's empty one.
  if (parsed.Tokens.size() > text.size() + 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Check(rtl::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size)));
  rtl::String utf16(size / 2, u'\0');
  std::memcpy(utf16.data(), data, utf16.size() * 2);
  Check(utf16);
  return 0;
}
