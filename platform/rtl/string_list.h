#pragma once
// The platform's string list: an indexed list of strings with optional sorting, a
// duplicates policy and the line-per-string Text form.
#include <vector>

#include "platform/api.h"
#include "platform/rtl/types.h"

namespace rtl {

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class PLATFORM_API TStringList {
 public:
  TStringList();
  ~TStringList();
  TStringList(const TStringList&);
  TStringList& operator=(const TStringList&);
  TStringList(TStringList&&) noexcept;
  TStringList& operator=(TStringList&&) noexcept;

  int Count() const noexcept { return static_cast<int>(items_.size()); }

  // Appends (or, when Sorted, inserts in order) and returns the new index; -1 when a sorted
  // list ignores a duplicate. A duplicate under dupError raises EListError
  // "String list does not allow duplicates".
  int Add(StringView s);
  // Raises EListError "Operation not allowed on sorted list" when Sorted, and
  // "List index out of bounds (<i>)" unless 0 <= index <= Count().
  void Insert(int index, StringView s);
  // Raises EListError "List index out of bounds (<i>)" unless 0 <= index < Count().
  void Delete(int index);
  void Clear() noexcept;

  // Checked access: EListError "List index out of bounds (<i>)".
  const String& Strings(int index) const;
  // Replaces one string; not allowed on a sorted list (EListError).
  void SetStrings(int index, StringView s);
  const String& operator[](int index) const { return Strings(index); }

  // Index of the first string equal to `s` (case-insensitive unless CaseSensitive), or -1.
  int IndexOf(StringView s) const;
  // Binary search of a sorted list: true and the index when found, else the insert point.
  bool Find(StringView s, int& index) const;
  void Sort();

  // Every string followed by CR LF.
  String Text() const;
  // Replaces the list with the lines of `text` (split at CR LF, LF or CR).
  void SetText(StringView text);
  // Strings separated by commas; strings with blanks, commas or quotes are double-quoted.
  String CommaText() const;
  void SetCommaText(StringView text);

  // Name=value lines: the value of the first line whose name matches (case-insensitive
  // unless CaseSensitive), or empty.
  String Values(StringView name) const;
  int IndexOfName(StringView name) const;

  bool Sorted() const noexcept { return sorted_; }
  // Switching Sorted on sorts the list at once.
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const noexcept { return duplicates_; }
  void SetDuplicates(TDuplicates d) noexcept { duplicates_ = d; }
  bool CaseSensitive() const noexcept { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);

  auto begin() const noexcept { return items_.begin(); }
  auto end() const noexcept { return items_.end(); }

 private:
  int Compare(StringView a, StringView b) const;
  void CheckIndex(int index, int limit) const;

  std::vector<String> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

}  // namespace rtl
