/*
 * Turns lightly tagged text into runs of uniform style, and turns runs back into escaped markup or
 * bare text. The parser walks the input once: at '<' and '&' it asks a reader for a complete tag
 * or entity, and when the reader declines, the character goes through as ordinary text. Accepted
 * pieces go to a builder that holds the pending text and a nesting depth per style, cutting a run
 * when a depth changes. The markup and plain-text helpers work from the run list alone and do not
 * look at tags again.
 */
#include "platform/report/tagged_text.h"

#include <array>
#include <optional>

#include "platform/rtl/utf.h"

namespace report {
namespace {

using rtl::Char;
using rtl::String;
using rtl::StringView;

constexpr Char kReplacement = u'\uFFFD';

enum class TagName { Bold, Italic, Underline, Break };

struct Tag {
  TagName name;
  bool closing = false;
  std::size_t length = 0;  // characters from '<' to '>' inclusive
};

bool isAsciiLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

Char asciiLower(Char c) { return (c >= u'A' && c <= u'Z') ? static_cast<Char>(c - u'A' + u'a') : c; }

// A tag starting at text[at] == '<', or nothing when the characters there are plain text.
std::optional<Tag> readTag(StringView text, std::size_t at) {
  std::size_t i = at + 1;
  Tag tag;
  if (i < text.size() && text[i] == u'/') {
    tag.closing = true;
    ++i;
  }
  // Reads at most two letters, the length of the longest known name; the check after the copy then
  // sees whether a third one follows.
  const std::size_t nameStart = i;
  while (i < text.size() && isAsciiLetter(text[i]) && i - nameStart < 2) ++i;
  String name;
  for (std::size_t k = nameStart; k < i; ++k) name += asciiLower(text[k]);
  if (i < text.size() && isAsciiLetter(text[i])) return std::nullopt;  // a longer name: <bold>
  if (name == u"b") {
    tag.name = TagName::Bold;
  } else if (name == u"i") {
    tag.name = TagName::Italic;
  } else if (name == u"u") {
    tag.name = TagName::Underline;
  } else if (name == u"br") {
    tag.name = TagName::Break;
  } else {
    return std::nullopt;
  }
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  if (i < text.size() && text[i] == u'/') {
    if (tag.name != TagName::Break || tag.closing) return std::nullopt;  // only <br/> closes itself
    ++i;
  }
  if (i >= text.size() || text[i] != u'>') return std::nullopt;
  // Counted from the '<', so the caller can step over the whole tag: "<b >" at 10 has its '>' at
  // 13 and gives 4.
  tag.length = i + 1 - at;
  return tag;
}

// Characters that mark-up parsers and C strings refuse: they print as U+FFFD.
bool isRefusedControl(char32_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0x7F || c == 0xFFFE || c == 0xFFFF;
}

struct Entity {
  char32_t codePoint;
  std::size_t length;  // characters from '&' to ';' inclusive
};

// Reads what stands between "&#" and ';': "65" and "x41" both give 'A'. An empty result leaves the
// whole reference in the text as written.
std::optional<char32_t> numericEntity(StringView digits) {
  const bool hex = !digits.empty() && (digits[0] == u'x' || digits[0] == u'X');
  if (hex) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  char32_t value = 0;
  for (const Char c : digits) {
    int digit;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (hex && c >= u'a' && c <= u'f') {
      digit = c - u'a' + 10;
    } else if (hex && c >= u'A' && c <= u'F') {
      digit = c - u'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    // Tested after each digit, so the value being multiplied is at most 0x10FFFF and the 32-bit
    // product cannot wrap.
    if (value > 0x10FFFF) return std::nullopt;
  }
  // Surrogate halves are not characters on their own; letting one through would put half a pair
  // into the UTF-16 text.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  // Must come before the control check, which would refuse a carriage return.
  if (value == u'\r') value = u'\n';
  if (isRefusedControl(value)) return std::nullopt;
  return value;
}

// A known entity starting at text[at] == '&'.
std::optional<Entity> readEntity(StringView text, std::size_t at) {
  // Bounds the search for ';', so a stray '&' costs a few characters of scanning and not the rest
  // of the text.
  constexpr std::size_t kLongest = 10;  // "&#x10FFFF;"
  const std::size_t semicolon = text.substr(at + 1, kLongest).find(u';');
  if (semicolon == StringView::npos) return std::nullopt;
  // For "&lt;" at 0 the ';' is found at 2 of the window, so end is 3, the body is "lt" and the
  // length is 4.
  const std::size_t end = at + 1 + semicolon;
  const StringView body = text.substr(at + 1, end - at - 1);
  static constexpr std::array<std::pair<StringView, char32_t>, 6> kNamed{{
      {u"amp", u'&'},
      {u"lt", u'<'},
      {u"gt", u'>'},
      {u"quot", u'"'},
      {u"apos", u'\''},
      {u"nbsp", u'\u00A0'},
  }};
  for (const auto& [name, codePoint] : kNamed)
    if (body == name) return Entity{codePoint, end + 1 - at};
  if (!body.empty() && body[0] == u'#')
    if (const auto codePoint = numericEntity(body.substr(1))) return Entity{*codePoint, end + 1 - at};
  return std::nullopt;
}

// Writes UTF-16, with a surrogate pair from 0x10000 up: 0x1F600 leaves 0xF600, whose high bits
// give 0xD83D and low ten bits 0xDE00.
void appendCodePoint(String& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<Char>(c);
  } else {
    c -= 0x10000;
    out += static_cast<Char>(0xD800 + (c >> 10));
    out += static_cast<Char>(0xDC00 + (c & 0x3FF));
  }
}

// Text in current_ belongs to the style that the depths describe now, so it has to be flushed
// before a depth changes.
class RunBuilder {
 public:
  void append(Char c) { current_ += c; }
  void append(char32_t c) { appendCodePoint(current_, c); }

  void apply(const Tag& tag) {
    if (tag.name == TagName::Break) {
      // A break does not end the run: the newline joins the pending text and the open styles carry
      // on after it.
      current_ += u'\n';
      return;
    }
    // Depths are counted, not flagged, so in "<b><b>x</b>y</b>" the y is still bold. Each style
    // has its own count, which lets "<b><i></b></i>" close in any order.
    int& depth = tag.name == TagName::Bold ? bold_ : tag.name == TagName::Italic ? italic_ : underline_;
    if (tag.closing) {
      if (depth == 0) return;  // a close without its open
      flush();
      --depth;
    } else {
      flush();
      ++depth;
    }
  }

  // Open tags need no closing here, since style lives in the runs. The run list is moved out, so
  // this is the last call on a builder.
  std::vector<TextRun> finish() {
    flush();
    return std::move(runs_);
  }

 private:
  TextStyle style() const { return TextStyle{bold_ > 0, italic_ > 0, underline_ > 0}; }

  void flush() {
    if (current_.empty()) return;
    const TextStyle s = style();
    // Joins text whose style came back to what it was: "a<b></b>c" flushes "a" and later "c" as
    // one run "ac".
    if (!runs_.empty() && runs_.back().style == s) {
      runs_.back().text += current_;
    } else {
      runs_.push_back(TextRun{std::move(current_), s});
    }
    // Needed after the move too, because a moved-from string has no specified content.
    current_.clear();
  }

  std::vector<TextRun> runs_;
  String current_;
  int bold_ = 0;
  int italic_ = 0;
  int underline_ = 0;
};

// Can work byte by byte: in UTF-8 the bytes of a multi-byte character are all 0x80 or above, so
// none can look like '&', '<' or '>'.
void appendEscaped(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

std::vector<TextRun> ParseTaggedText(StringView text) {
  RunBuilder runs;
  for (std::size_t i = 0; i < text.size();) {
    const Char c = text[i];
    if (c == u'<') {
      if (const auto tag = readTag(text, i)) {
        runs.apply(*tag);
        i += tag->length;
        continue;
      }
    } else if (c == u'&') {
      if (const auto entity = readEntity(text, i)) {
        runs.append(entity->codePoint);
        i += entity->length;
        continue;
      }
    } else if (c == u'\r') {
      runs.append(u'\n');
      // CR LF is taken as one break; stepping by one would yield a second newline from the LF.
      i += (i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
      continue;
    }
    runs.append(isRefusedControl(c) ? kReplacement : c);
    ++i;
  }
  return runs.finish();
}

std::string RunsToMarkup(const std::vector<TextRun>& runs) {
  std::string out;
  for (const TextRun& run : runs) {
    if (run.style.bold) out += "<b>";
    if (run.style.italic) out += "<i>";
    if (run.style.underline) out += "<u>";
    appendEscaped(out, rtl::ToUtf8(run.text));
    // Closes in the reverse of the opening order, so the elements nest properly.
    if (run.style.underline) out += "</u>";
    if (run.style.italic) out += "</i>";
    if (run.style.bold) out += "</b>";
  }
  return out;
}

std::string TaggedTextToMarkup(StringView text) { return RunsToMarkup(ParseTaggedText(text)); }

String RunsToPlainText(const std::vector<TextRun>& runs) {
  String out;
  for (const TextRun& run : runs) out += run.text;
  return out;
}

String TaggedTextToPlainText(StringView text) { return RunsToPlainText(ParseTaggedText(text)); }

}  // namespace report
