/*
 * Passes each edit on to the line list and only then calls the owner's callback, so a handler that
 * reads the lines sees the new text. The callback also runs when the edit leaves the text
 * unchanged.
 */
#include "platform/dac/sql_strings.h"

namespace dac {

int TSQLStrings::Add(rtl::StringView line) {
  const int index = lines_.Add(line);
  Changed();
  return index;
}

void TSQLStrings::Insert(int index, rtl::StringView line) {
  lines_.Insert(index, line);
  Changed();
}

void TSQLStrings::Delete(int index) {
  lines_.Delete(index);
  Changed();
}

void TSQLStrings::SetStrings(int index, rtl::StringView line) {
  lines_.SetStrings(index, line);
  Changed();
}

void TSQLStrings::Clear() {
  lines_.Clear();
  Changed();
}

void TSQLStrings::SetText(rtl::StringView text) {
  lines_.SetText(text);
  Changed();
}

void TSQLStrings::Assign(const rtl::TStringList& lines) {
  lines_ = lines;
  Changed();
}

}  // namespace dac
