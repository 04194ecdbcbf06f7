/*
 * Splits a text into literal pieces and bracketed expressions, giving a list of typed segments in
 * reading order. Parse finds the brackets and collects the literals, while parseExpression decides
 * what each bracket holds or throws.
 */
#include "platform/report/text_template.h"

#include "platform/report/report_error.h"

namespace report {
namespace {

using rtl::String;
using rtl::StringView;

bool isNameChar(rtl::Char c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Letters, digits and underscore in ASCII, not starting with a digit; an empty name is refused.
bool isName(StringView s) {
  if (s.empty() || (s[0] >= u'0' && s[0] <= u'9')) return false;
  for (const rtl::Char c : s)
    if (!isNameChar(c)) return false;
  return true;
}

StringView trim(StringView s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, by the distance of 32 between the cases.
bool equalsIgnoringCase(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    rtl::Char x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<rtl::Char>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<rtl::Char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The keywords are tried before names, so [date] in any case is the date and cannot refer to a
// variable called that.
TextSegment parseExpression(StringView expression, StringView where) {
  const StringView e = trim(expression);
  if (equalsIgnoringCase(e, u"PAGE#")) return {TextSegment::Kind::PageNumber, {}, {}, {}};
  if (equalsIgnoringCase(e, u"DATE")) return {TextSegment::Kind::Date, {}, {}, {}};
  if (equalsIgnoringCase(e, u"TIME")) return {TextSegment::Kind::Time, {}, {}, {}};
  if (isName(e)) return {TextSegment::Kind::Variable, String(e), {}, {}};
  // DataSet."FIELD"
  const std::size_t dot = e.find(u'.');
  // Splits at the first dot, so later dots belong to the quoted field name, as in
  // Orders."Unit.Price".
  if (dot != StringView::npos) {
    const StringView dataSet = e.substr(0, dot);
    const StringView quoted = e.substr(dot + 1);
    // Three characters are two quotes around at least one more; this refuses an empty name and a
    // lone quote counted as both ends.
    if (isName(dataSet) && quoted.size() >= 3 && quoted.front() == u'"' && quoted.back() == u'"') {
      const StringView field = quoted.substr(1, quoted.size() - 2);
      if (field.find(u'"') == StringView::npos)
        return {TextSegment::Kind::Field, {}, String(dataSet), String(field)};
    }
  }
  throw EReportError(u"Unsupported expression [" + String(expression) + u"] in " + String(where));
}

}  // namespace

// "Page [PAGE#] of [Total]" gives four segments: "Page ", the page number, " of " and the variable
// Total. Empty literals are not stored.
TextTemplate TextTemplate::Parse(StringView text, StringView where) {
  TextTemplate result;
  String literal;
  const auto flushLiteral = [&] {
    if (literal.empty()) return;
    result.segments.push_back({TextSegment::Kind::Literal, std::move(literal), {}, {}});
    literal.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find(u'[', i);
    if (open == StringView::npos) break;
    const std::size_t close = text.find(u']', open + 1);
    // Leaves i where it was, so the tail added after the loop includes the text before this '[' as
    // well as the bracket itself.
    if (close == StringView::npos) break;
    literal += text.substr(i, open - i);
    flushLiteral();
    result.segments.push_back(parseExpression(text.substr(open + 1, close - open - 1), where));
    i = close + 1;
  }
  literal += text.substr(i);
  flushLiteral();
  return result;
}

}  // namespace report
