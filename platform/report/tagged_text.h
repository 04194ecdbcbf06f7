#pragma once
// The formatting tags a report text may carry, read into styled runs. Only <b>, <i>, <u>
// (and their closes) and <br> are tags; every other '<', '>' and '&' is shown as written, so
// a message can never break the layout or restyle the report. The one reading gives both the
// markup the PDF draws and the plain text of the text export, so the two always agree.
#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace report {

struct PLATFORM_API TextStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct PLATFORM_API TextRun {
  rtl::String text;
  TextStyle style;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Tags are case-insensitive and take no attributes ("<b >" is a tag, "<b class=x>" is text);
// "<br>" and "<br/>" break the line, as do CR LF, CR and LF (all become "\n"). A close with no
// open tag is dropped and tags still open at the end close there, so bad nesting mends itself.
// The entities &amp; &lt; &gt; &quot; &apos; &nbsp; &#NN; and &#xHH; are decoded; any other '&'
// is text. Control characters other than tab and line break become U+FFFD. Adjacent runs of
// one style are merged and no run is empty.
PLATFORM_API std::vector<TextRun> ParseTaggedText(rtl::StringView text);

// Pango markup (UTF-8) of the runs: only <b>, <i>, <u>, each run closing what it opens, every
// '&', '<' and '>' of the text escaped. Always accepted by pango_parse_markup.
PLATFORM_API std::string RunsToMarkup(const std::vector<TextRun>& runs);
PLATFORM_API std::string TaggedTextToMarkup(rtl::StringView text);

// The text without its tags; line breaks as "\n".
PLATFORM_API rtl::String RunsToPlainText(const std::vector<TextRun>& runs);
PLATFORM_API rtl::String TaggedTextToPlainText(rtl::StringView text);

}  // namespace report
