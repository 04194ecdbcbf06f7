#include "cli/failure_explanation.h"

#include <algorithm>
#include <cctype>

namespace cli {
namespace {

struct Known {
  const char* english;  // a part of the lower layer's text, compared without letter case
  const char* spanish;
};

// The first that matches wins: the more particular come first.
constexpr Known kKnown[] = {
    {"database is locked",
     "la base de datos está ocupada por otro programa: espere a que termine y vuelva a intentarlo"},
    {"database table is locked",
     "la base de datos está ocupada por otro programa: espere a que termine y vuelva a intentarlo"},
    {"attempt to write a readonly database",
     "la base de datos es de solo lectura: dé permiso de escritura al archivo y a su carpeta, o use otra"},
    {"file is not a database",
     "el archivo no es una base de datos SQLite: indique la correcta con --database"},
    {"unable to open database file",
     "no se pudo abrir la base de datos: compruebe la ruta y los permisos del archivo y de su carpeta"},
    {"database or disk is full", "el disco está lleno: libere espacio y vuelva a intentarlo"},
    {"disk i/o error",
     "el disco falló al leer o escribir la base de datos: revise el disco y vuelva a intentarlo"},
    {"connection to the database was lost",
     "se perdió la conexión con la base de datos: compruebe que el servidor de base de datos está en marcha "
     "y "
     "vuelva a intentarlo"},
    {"could not connect to server",
     "no se pudo conectar con el servidor PostgreSQL: compruebe la dirección y que esté en marcha"},
    {"connection to server at",
     "no se pudo conectar con el servidor PostgreSQL: compruebe la dirección y que esté en marcha"},
    {"password authentication failed", "PostgreSQL rechazó el usuario o la contraseña de la base de datos"},
    {"already exists",
     "la base de datos ya tiene tablas: use una base de datos vacía (una demostración nueva necesita otra) o "
     "la que ya está hecha"},
    {"no such table",
     "la base de datos no tiene las tablas de insignias: prepárela con insignias-server --init o "
     "--init-demo"},
    {"does not exist",
     "falta una tabla o una base de datos: prepárela con insignias-server --init o --init-demo"},
    {"cannot write to file",
     "no se pudo escribir un archivo: compruebe que la carpeta existe, que tiene permiso de escritura y que "
     "hay espacio en el disco"},
    {"cannot open file", "no se pudo abrir un archivo: compruebe la ruta y los permisos"},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string ExplainFailure(const std::string& message) {
  const std::string lower = Lower(message);
  for (const Known& known : kKnown)
    if (lower.find(known.english) != std::string::npos)
      return std::string(known.spanish) + " (" + message + ")";
  return message;
}

}  // namespace cli
