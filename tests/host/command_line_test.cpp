// What both programs say about their command lines (Spanish messages that name the option and
// its valid values, status 2 for every refusal, --version, help that tells the truth) and about
// a database that fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dac/open.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using host_test::Finished;
using host_test::RunToEnd;

struct Case {
  std::string program;
  std::vector<std::string> arguments;
  std::string message;  // on stderr for a refusal, on stdout for help and version
  int status;
};

TEST(CommandLines, EachRefusalNamesTheOptionItsValuesAndEndsWith2) {
  const std::string insignias = INSIGNIAS_PATH, server = INSIGNIAS_SERVER_PATH;
  const Case cases[] = {
      {insignias,
       {"run", "--period", "0"},
       "insignias: --period espera un número entero desde 1, no '0'\n",
       2},
      {insignias,
       {"run", "--period", "uno"},
       "insignias: --period espera un número entero desde 1, no 'uno'\n",
       2},
      {insignias, {"run", "--protocol", "XYZ"}, "insignias: --protocol espera LOCAL o DCOM, no 'XYZ'\n", 2},
      {insignias,
       {"run", "--password", "x"},
       "insignias: --password: la contraseña no va en la línea de órdenes; use --password-file o "
       "INSIGNIAS_PASSWORD\n",
       2},
      {insignias, {"run", "--date"}, "insignias: --date necesita un valor\n", 2},
      {insignias, {"run", "--criteria", "=1"}, "insignias: --criteria espera CAMPO=VALOR, no '=1'\n", 2},
      {insignias, {"run", "--nada", "x"}, "insignias: opción u orden desconocida: --nada x\n", 2},
      {insignias,
       {"ui", "--port", "70000"},
       "insignias: --port espera un número entero de 1 a 65535, no '70000'\n",
       2},
      {insignias,
       {},
       "insignias: falta la orden: run, demo, ui, runs, results o server\nVea las opciones con: insignias "
       "--help\n",
       2},
      {insignias,
       {"liquidar"},
       "insignias: orden desconocida: liquidar; las órdenes son run, demo, ui, runs, results o server\n",
       2},
      {server,
       {"--init-demo", "0"},
       "insignias-server: --init-demo espera un número entero desde 1, no '0'\n",
       2},
      {server,
       {"--threads", "-1"},
       "insignias-server: --threads espera un número entero de 1 a 4096, no '-1'\n",
       2},
      {server,
       {"--tls-cert", "/no/existe.pem"},
       "insignias-server: --tls-cert: no se puede leer el archivo /no/existe.pem\n",
       2},
      {server, {"--listen", "8211"}, "insignias-server: --listen espera HOST:PORT, no '8211'\n", 2},
      {server,
       {"--quien"},
       "insignias-server: opción u orden desconocida: --quien\nVea las opciones con: insignias-server "
       "--help\n",
       2},
      {insignias, {"--version"}, "insignias 0.1.0\n", 0},
      {server, {"--version"}, "insignias-server 0.1.0\n", 0},
  };
  for (const Case& c : cases) {
    const Finished run = RunToEnd(c.program, c.arguments);
    std::string line = c.program.substr(c.program.rfind('/') + 1);
    for (const auto& argument : c.arguments) line += " " + argument;
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.out << run.err;
    const std::string& said = c.status == 0 ? run.out : run.err;
    EXPECT_EQ(said.rfind(c.message, 0), 0u) << line << "\n" << said;
    EXPECT_EQ(said.find("Value "), std::string::npos) << line;  // no raw parser text
  }
}

// Help in Spanish whose statements are true: where the demo writes, the server's default
// database, the options ui takes and does not use, the fields --criteria can name.
TEST(CommandLines, HelpIsSpanishAndSaysWhatTheProgramDoes) {
  const std::string insignias = INSIGNIAS_PATH, server = INSIGNIAS_SERVER_PATH;
  const Case cases[] = {
      {insignias, {"--help"}, "Uso: insignias [OPCIONES] ORDEN", 0},
      {insignias,
       {"run", "--help"},
       "CAMPO es una columna de la lista de empleados: COD_EMPL (número), NOM_EMPL",
       0},
      {insignias, {"demo", "--help"}, "por omisión, informes/ en la carpeta de datos de la demostración", 0},
      {server, {"--help"}, "por omisión insignias.db en la carpeta de datos del usuario", 0},
  };
  for (const Case& c : cases) {
    const Finished run = RunToEnd(c.program, c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments.front() << run.err;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Opciones:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Muestra esta ayuda y termina"), std::string::npos) << run.out;
    for (const char* english : {"Usage", "Options:", "Print this help", "Subcommands"})
      EXPECT_EQ(run.out.find(english), std::string::npos) << english << "\n" << run.out;
  }
  const std::string ui = RunToEnd(insignias, {"ui", "--help"}).out;
  for (const char* option : {"--date", "--period", "--criteria", "--output"}) {
    const auto at = ui.find(std::string("  ") + option + " ");
    ASSERT_NE(at, std::string::npos) << option << "\n" << ui;
    EXPECT_NE(ui.substr(at, ui.find("\n  --", at + 3) - at).find("no se usa en ui"), std::string::npos)
        << option << "\n"
        << ui;
  }
}

// A database that fails the way users meet it: the programs say it in Spanish, with what to
// do, and keep the database's own words in parentheses.
TEST(FailureMessages, ADatabaseThatFailsIsExplainedInSpanishWithItsOwnText) {
  char pattern[] = "/tmp/insignias-failures-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path work = pattern;
  const fs::path not_a_database = work / "falsa.db";
  std::ofstream(not_a_database) << "no soy una base de datos\n";
  const fs::path locked = work / "ocupada.db";
  ASSERT_EQ(RunToEnd(INSIGNIAS_SERVER_PATH, {"--init-demo", "5", "--database", locked.string()},
                     {{"INSIGNIAS_PASSWORD", "clave-7"}})
                .status,
            0);
  // Another program holds the database's write lock for the whole run.
  auto holder = dac::Open("SQLITE", {{"Database", locked.string()}});
  holder->execute("BEGIN EXCLUSIVE");

  const std::string insignias = INSIGNIAS_PATH, server = INSIGNIAS_SERVER_PATH;
  const Case cases[] = {
      {insignias,
       {"run", "--database", not_a_database.string(), "--user", "demo", "--company", "1"},
       "insignias: el archivo no es una base de datos SQLite: indique la correcta con --database (",
       2},
      {server,
       {"--database", not_a_database.string(), "--listen", "127.0.0.1:0"},
       "insignias-server: el archivo no es una base de datos SQLite: indique la correcta con --database (",
       1},
      {insignias,
       {"run", "--database", locked.string(), "--user", "demo", "--company", "1"},
       "insignias: la base de datos está ocupada por otro programa: espere a que termine y vuelva a "
       "intentarlo (",
       2},
  };
  for (const Case& c : cases) {
    const Finished run = RunToEnd(c.program, c.arguments, {{"INSIGNIAS_PASSWORD", "clave-7"}});
    EXPECT_EQ(run.status, c.status) << c.arguments.front() << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(")"), std::string::npos) << run.err;
  }
  holder->execute("ROLLBACK");
  fs::remove_all(work);
}

}  // namespace
