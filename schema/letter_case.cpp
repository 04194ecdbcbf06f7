#include "schema/letter_case.h"

#include <string>

#include "platform/rtl/utf.h"

namespace schema {
namespace {

std::string FirstValue(dac::Connection& connection, std::string_view sql) {
  auto st = connection.prepare(sql);
  if (st->step() != dac::StepResult::Row) return {};
  const auto value = st->value(0);
  return value.is_null() ? std::string() : value.as_text();
}

}  // namespace

std::optional<rtl::String> NarrowLetterCase(dac::Connection& connection) {
  if (FirstValue(connection, "SELECT UPPER('ñé')") == "ÑÉ") return std::nullopt;
  std::string problem = "la base de datos cambia a mayúsculas solo las letras ASCII";
  if (connection.driver_id() == "PG")
    problem += " (su tipo de caracteres, LC_CTYPE, es '" + FirstValue(connection, "SHOW lc_ctype") + "')";
  problem +=
      ", así que un código de usuario o de programa con letras como ñ o é guardado en otra forma no se "
      "encuentra: cree una base de datos con un tipo de caracteres UTF-8 (por ejemplo CREATE DATABASE "
      "insignias TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C.UTF-8')";
  return rtl::FromUtf8(problem);
}

}  // namespace schema
