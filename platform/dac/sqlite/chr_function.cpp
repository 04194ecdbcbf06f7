// CHR(n): the character with code point n, as PostgreSQL and Oracle have it; the system's SQL
// builds line breaks with CHR(13)||CHR(10).
#include "platform/dac/sqlite/sqlite_session.h"

namespace dac {
namespace {

// Called by SQLite: allocates nothing and cannot throw.
void Chr(sqlite3_context* context, int, sqlite3_value** args) noexcept {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) return sqlite3_result_null(context);
  const sqlite3_int64 code = sqlite3_value_int64(args[0]);
  if (code < 1 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return sqlite3_result_error(context, "CHR: character code out of range", -1);
  const auto cp = static_cast<char32_t>(code);
  char out[4];
  int size = 0;
  if (cp < 0x80) {
    out[size++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    out[size++] = static_cast<char>(0xC0 | (cp >> 6));
    out[size++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out[size++] = static_cast<char>(0xE0 | (cp >> 12));
    out[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[size++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out[size++] = static_cast<char>(0xF0 | (cp >> 18));
    out[size++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[size++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[size++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  sqlite3_result_text(context, out, size, SQLITE_TRANSIENT);
}

}  // namespace

void RegisterChrFunction(sqlite3* db) {
  sqlite3_create_function_v2(db, "CHR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                             &Chr, nullptr, nullptr, nullptr);
}

}  // namespace dac
