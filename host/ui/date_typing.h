#pragma once
// A date typed key by key: the date field's conversion errors ("'15/0' is not a valid date")
// come with every key until the text is whole, so while the user types they wait until the
// text can no longer become a date (or the field is left, which the module checks itself).
#include <string>
#include <string_view>

namespace host::ui {

// True when `text` may still become DD/MM/YYYY by typing more: digits and slashes in that shape,
// day and month not already out of range.
bool CanStillBecomeDate(std::string_view text);

// True when an error shown while a key is typed is a date's conversion error whose text may
// still become a date: the page need not show it yet.
bool HoldWhileTyping(const std::string& message, const std::string& class_name);

}  // namespace host::ui
