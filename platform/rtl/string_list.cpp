#include "platform/rtl/string_list.h"

#include <algorithm>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace rtl {
namespace {

[[noreturn]] void ListError(const char16_t* message) { throw EListError(message); }

bool NeedsQuotes(StringView s) {
  if (s.empty()) return false;
  return std::any_of(s.begin(), s.end(), [](Char c) { return c <= u' ' || c == u',' || c == u'"'; });
}

}  // namespace

TStringList::TStringList() = default;
TStringList::~TStringList() = default;
TStringList::TStringList(const TStringList&) = default;
TStringList& TStringList::operator=(const TStringList&) = default;
TStringList::TStringList(TStringList&&) noexcept = default;
TStringList& TStringList::operator=(TStringList&&) noexcept = default;

int TStringList::Compare(StringView a, StringView b) const {
  if (caseSensitive_) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return AnsiCompareText(a, b);
}

// limit is exclusive; Insert passes Count() + 1 so that an index of Count() appends.
void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) {
    throw EListError(FromUtf8("List index out of bounds (" + std::to_string(index) + ")"));
  }
}

int TStringList::Add(StringView s) {
  if (!sorted_) {
    items_.emplace_back(s);
    return Count() - 1;
  }
  int index = 0;
  if (Find(s, index)) {
    if (duplicates_ == TDuplicates::dupIgnore) return -1;
    if (duplicates_ == TDuplicates::dupError) ListError(u"String list does not allow duplicates");
  }
  // index is the first string not less than s, so an accepted duplicate goes in front of its
  // equals.
  items_.emplace(items_.begin() + index, s);
  return index;
}

void TStringList::Insert(int index, StringView s) {
  if (sorted_) ListError(u"Operation not allowed on sorted list");
  CheckIndex(index, Count() + 1);
  items_.emplace(items_.begin() + index, s);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  items_.erase(items_.begin() + index);
}

void TStringList::Clear() noexcept { items_.clear(); }

const String& TStringList::Strings(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)];
}

void TStringList::SetStrings(int index, StringView s) {
  if (sorted_) ListError(u"Operation not allowed on sorted list");
  CheckIndex(index, Count());
  items_[static_cast<size_t>(index)] = String(s);
}

int TStringList::IndexOf(StringView s) const {
  if (sorted_) {
    int index = 0;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (Compare(items_[static_cast<size_t>(i)], s) == 0) return i;
  }
  return -1;
}

// Needs the items in Compare order. On false, index is the insertion position, which may be
// Count().
bool TStringList::Find(StringView s, int& index) const {
  // The first of equal strings, so IndexOf agrees with a linear search.
  const auto it =
      std::lower_bound(items_.begin(), items_.end(), s,
                       [this](const String& item, StringView key) { return Compare(item, key) < 0; });
  index = static_cast<int>(it - items_.begin());
  return it != items_.end() && Compare(*it, s) == 0;
}

void TStringList::Sort() {
  // Stable, so strings that differ only in case keep their relative order when case is ignored.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const String& a, const String& b) { return Compare(a, b) < 0; });
}

String TStringList::Text() const {
  String out;
  for (const String& s : items_) {
    out.append(s);
    out.append(u"\r\n");
  }
  return out;
}

// CR, LF or CR LF ends a line and does not start another: "a\r\n" gives one string, while "a\n\nb"
// gives "a", "" and "b".
void TStringList::SetText(StringView text) {
  Clear();
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    while (i < text.size() && text[i] != u'\r' && text[i] != u'\n') ++i;
    Add(text.substr(start, i - start));
    if (i < text.size() && text[i] == u'\r') ++i;
    if (i < text.size() && text[i] == u'\n') ++i;
  }
}

String TStringList::CommaText() const {
  String out;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i > 0) out.push_back(u',');
    const String& s = items_[i];
    if (!NeedsQuotes(s)) {
      out.append(s);
      continue;
    }
    out.push_back(u'"');
    for (const Char c : s) {
      // A quote inside a quoted item is doubled, so a"b is written as "a""b".
      if (c == u'"') out.push_back(u'"');
      out.push_back(c);
    }
    out.push_back(u'"');
  }
  return out;
}

void TStringList::SetCommaText(StringView text) {
  Clear();
  size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && text[i] <= u' ') ++i;
  };
  skipBlanks();
  // text[i] is not blank here. For "a,,b" the second round stops at once on the comma, adds an
  // empty item and steps over the comma, so each round moves on.
  while (i < text.size()) {
    String item;
    if (text[i] == u'"') {
      ++i;
      while (i < text.size()) {
        if (text[i] == u'"') {
          if (i + 1 < text.size() && text[i + 1] == u'"') {
            item.push_back(u'"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item.push_back(text[i++]);
      }
    } else {
      // Unquoted items end at a comma or a blank.
      while (i < text.size() && text[i] > u' ' && text[i] != u',') item.push_back(text[i++]);
    }
    Add(item);
    skipBlanks();
    if (i < text.size() && text[i] == u',') {
      ++i;
      skipBlanks();
      // A comma at the end announces one more, empty item: "a," gives two.
      if (i == text.size()) Add(u"");
    }
  }
}

int TStringList::IndexOfName(StringView name) const {
  // Searches linearly even when sorted, since the order is that of whole lines, not of names.
  // Lines without "=" are skipped.
  for (int i = 0; i < Count(); ++i) {
    const StringView line = items_[static_cast<size_t>(i)];
    const size_t eq = line.find(u'=');
    if (eq != StringView::npos && Compare(line.substr(0, eq), name) == 0) return i;
  }
  return -1;
}

String TStringList::Values(StringView name) const {
  const int index = IndexOfName(name);
  // A missing name and an empty value both give an empty string; IndexOfName tells them apart.
  if (index < 0) return String();
  const String& line = items_[static_cast<size_t>(index)];
  return line.substr(line.find(u'=') + 1);
}

void TStringList::SetSorted(bool sorted) {
  // Duplicates already in the list stay, whatever the duplicates setting.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  // The flag must change first, because Sort compares with it; without the new sort, Find would
  // search items in the wrong order.
  caseSensitive_ = caseSensitive;
  if (sorted_) Sort();
}

}  // namespace rtl
