// UPPER(x) and LOWER(x) over every letter, as PostgreSQL's and SQL Server's are: SQLite's own
// change only ASCII letters, so a user code "peña" written by one statement would never match
// "PEÑA" compared by another. The mapping is the platform's AnsiUpperCase / AnsiLowerCase, the
// one the client upper-cases identity codes with.
#include <new>

#include "platform/dac/sqlite/sqlite_session.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/utf.h"

namespace dac {
namespace {

using CaseMapping = rtl::String (*)(rtl::StringView);

// Called by SQLite: nothing may escape, so a failed allocation is reported as SQLite's own.
template <CaseMapping Map>
void MapCase(sqlite3_context* context, int, sqlite3_value** args) noexcept {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  if (text == nullptr) return sqlite3_result_null(context);
  try {
    const std::string mapped = rtl::ToUtf8(
        Map(rtl::FromUtf8(std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(args[0]))))));
    sqlite3_result_text(context, mapped.data(), static_cast<int>(mapped.size()), SQLITE_TRANSIENT);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (...) {
    sqlite3_result_error(context, "UPPER/LOWER: the text could not be converted", -1);
  }
}

}  // namespace

void RegisterCaseFunctions(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  sqlite3_create_function_v2(db, "UPPER", 1, kFlags, nullptr, &MapCase<rtl::AnsiUpperCase>, nullptr, nullptr,
                             nullptr);
  sqlite3_create_function_v2(db, "LOWER", 1, kFlags, nullptr, &MapCase<rtl::AnsiLowerCase>, nullptr, nullptr,
                             nullptr);
}

}  // namespace dac
