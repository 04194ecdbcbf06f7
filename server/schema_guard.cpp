#include "server/schema_guard.h"

#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "schema/schema_version.h"

namespace server {

void RequireServableSchema(dac::Connection& db, std::string_view display_name) {
  const auto found = schema::Inspect(db);
  const int current = schema::CurrentVersion();
  const std::string name(display_name);
  const std::string upgrade = ": actualícela con insignias-server --upgrade --database " + name;
  std::string problem;
  switch (found.state) {
    case schema::DatabaseState::Empty:
      problem = "La base de datos " + name +
                " no está inicializada: inicialícela con insignias-server --init "
                "--database " +
                name + " (o --init-demo N para una demostración)";
      break;
    case schema::DatabaseState::Foreign:
      problem = "La base de datos " + name +
                " no es de la liquidación de insignias (tiene otras tablas y "
                "ninguna versión de esquema): indique la base de datos correcta; esta no se modifica";
      break;
    case schema::DatabaseState::Unversioned:
      problem = "La base de datos " + name +
                " es de una versión anterior del programa, sin versión de esquema" + upgrade;
      break;
    case schema::DatabaseState::Versioned:
      if (found.version == current) return;
      if (found.version < current)
        problem = "La base de datos " + name + " está en la versión " + std::to_string(found.version) +
                  " del esquema y este programa usa la " + std::to_string(current) + upgrade;
      else
        problem = "La base de datos " + name + " está en la versión " + std::to_string(found.version) +
                  " del esquema, más nueva que la " + std::to_string(current) +
                  " de este programa: use una versión del programa que la conozca";
      break;
  }
  throw rtl::EDatabaseError(rtl::FromUtf8(problem));
}

}  // namespace server
