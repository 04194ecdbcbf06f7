/*
 * Runs a markup text through pango's parser and reduces the outcome to yes or no.
 */
#include "platform/report/markup_check.h"

#include <pango/pango.h>

namespace report {

bool PangoAcceptsMarkup(std::string_view markup, std::string* plainText) {
  char* text = nullptr;
  GError* error = nullptr;
  const gboolean ok =
      pango_parse_markup(markup.data(), static_cast<int>(markup.size()), 0, nullptr, &text, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  // The copy must come before g_free releases the buffer.
  if (ok && plainText != nullptr) *plainText = text;
  g_free(text);
  return ok != FALSE;
}

}  // namespace report
