// The lower layers' English failures as the programs say them: a Spanish sentence with what to
// do, then the original text; anything else unchanged.
#include <gtest/gtest.h>

#include "cli/failure_explanation.h"

namespace {

TEST(FailureExplanation, EachKnownFailureSaysWhatFailedAndWhatToDoAndKeepsItsOwnText) {
  struct Case {
    std::string given;
    std::string said;
  } cases[] = {
      {"Error GrabarLog: database is locked",
       "la base de datos está ocupada por otro programa: espere a que termine y vuelva a intentarlo "
       "(Error GrabarLog: database is locked)"},
      {"attempt to write a readonly database",
       "la base de datos es de solo lectura: dé permiso de escritura al archivo y a su carpeta, o use otra "
       "(attempt to write a readonly database)"},
      {"Set_Appserver: file is not a database",
       "el archivo no es una base de datos SQLite: indique la correcta con --database (Set_Appserver: file "
       "is "
       "not a database)"},
      {"Connection to the database was lost: server closed the connection unexpectedly",
       "se perdió la conexión con la base de datos: compruebe que el servidor de base de datos está en "
       "marcha y "
       "vuelva a intentarlo (Connection to the database was lost: server closed the connection "
       "unexpectedly)"},
      {"Cannot write to file \"/x/errores.pdf\"",
       "no se pudo escribir un archivo: compruebe que la carpeta existe, que tiene permiso de escritura y "
       "que hay "
       "espacio en el disco (Cannot write to file \"/x/errores.pdf\")"},
      {"relation \"gn_usuar\" already exists",
       "la base de datos ya tiene tablas: use una base de datos vacía (una demostración nueva necesita otra) "
       "o la "
       "que ya está hecha (relation \"gn_usuar\" already exists)"},
      {"database or disk is full",
       "el disco está lleno: libere espacio y vuelva a intentarlo (database or disk is full)"},
      // Not the lower layers': as they are.
      {"'15/0' is not a valid date", "'15/0' is not a valid date"},
      {"Usuario o contraseña incorrectos", "Usuario o contraseña incorrectos"},
      {"No se pudo conectar con el servidor de aplicaciones 127.0.0.1:9 (Connection refused)",
       "No se pudo conectar con el servidor de aplicaciones 127.0.0.1:9 (Connection refused)"},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::ExplainFailure(c.given), c.said) << c.given;
}

}  // namespace
