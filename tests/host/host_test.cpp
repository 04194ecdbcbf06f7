// insignias as a user and a script run it: separate processes, real databases, the exit status
// and what is printed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "host_test_values.h"
#include "platform/dac/open.h"
#include "program_run.h"
#include "support/file_text.h"
#include "support/free_port.h"
#include "support/pg_cluster.h"
#include "support/run_gate.h"

namespace {

namespace fs = std::filesystem;
using host_test::Finished;
using host_test::ProgramRun;
using host_test::RunToEnd;
using host_test::Today;

// ExpectNoPassword searches the output for this text, so it must not be something the programs
// would print for another reason.
constexpr char kPassword[] = "clave-de-prueba-7";
// The closing line of a run that finished but had employees with errors; it goes with exit status
// 1, while status 2 means the run was refused.
constexpr char kWithErrors[] = "Proceso Terminado con Errores. Ver Detalle.";

// A temp folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the final name over the X characters, so it needs a writable string, and the
    // path is known only after the call.
    std::string pattern = (fs::temp_directory_path() / "insignias-host-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    // The overload with an error code keeps a failed removal from throwing out of a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

using test_support::ReadFile;

// Collects the report paths in the order they were printed; the tests rely on the PDF coming
// before the text. The dot does not match a line break, so a path ends with its line.
std::vector<fs::path> ReportPaths(const std::string& out) {
  std::vector<fs::path> paths;
  const std::regex line(R"(Informe de errores: (.+))");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    paths.emplace_back((*it)[1].str());
  return paths;
}

// Returns the first column of the first row as an integer. The query has to yield a row, which an
// aggregate without GROUP BY does even when nothing matches.
int64_t Count(dac::Connection& db, const std::string& sql) {
  auto statement = db.prepare(sql);
  EXPECT_EQ(statement->step(), dac::StepResult::Row);
  return statement->value(0).as_integer();
}

// The password must not be empty, because find reports an empty text at position 0 and both checks
// would fail.
void ExpectNoPassword(const Finished& run, const std::string& password) {
  EXPECT_EQ(run.out.find(password), std::string::npos);
  EXPECT_EQ(run.err.find(password), std::string::npos);
}

TEST(HostCommands, EveryCommandHasItsHelp) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"run", "--help"}, {"demo", "--help"}, {"server", "--help"}}) {
    const Finished run = RunToEnd(INSIGNIAS_PATH, arguments);
    EXPECT_EQ(run.status, 0) << arguments[0] << run.err;
    EXPECT_NE(run.out.find("Uso:"), std::string::npos) << run.out;
  }
  EXPECT_NE(RunToEnd(INSIGNIAS_PATH, {"server", "--help"}).out.find("--listen"), std::string::npos);
  EXPECT_EQ(RunToEnd(INSIGNIAS_PATH, {}).status, 2);
  EXPECT_EQ(RunToEnd(INSIGNIAS_PATH, {"liquidar"}).status, 2);
}

// The demo makes its database once, keeps its password private and ends like a real run with
// errors (the closing message and the report as PDF and text); since those errors are the ones
// its data are made to give, it says so and ends with 0.
TEST(HostDemo, CreatesItsDatabaseOnceAndEndsWithTheClosingMessageAndBothReports) {
  TempFolder data;
  const std::map<std::string, std::string> env{{"XDG_DATA_HOME", data.path().string()},
                                               {"INSIGNIAS_PASSWORD", ""}};
  const Finished first = RunToEnd(INSIGNIAS_PATH, {"demo"}, env);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("La demostración terminó como se esperaba"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Creando la base de demostración"), std::string::npos);
  EXPECT_NE(first.out.find("Registros procesados: 300 de 300\n" + std::string(kWithErrors)),
            std::string::npos)
      << first.out;

  const fs::path folder = data.path() / "insignias";
  const fs::path password_file = folder / "demo.password";
  struct stat info {};
  ASSERT_EQ(stat(password_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string password = ReadFile(password_file);
  password.pop_back();
  ASSERT_GE(password.size(), 16u);
  ExpectNoPassword(first, password);

  const auto reports = ReportPaths(first.out);
  ASSERT_EQ(reports.size(), 2u) << first.out;
  EXPECT_EQ(reports[0].extension(), ".pdf");
  EXPECT_EQ(ReadFile(reports[0]).substr(0, 5), "%PDF-");
  const Finished pdf_info = RunToEnd("/usr/bin/pdfinfo", {reports[0].string()});
  EXPECT_NE(pdf_info.out.find("Title:           Reporte Errores - Empresa Demostración S.A. - "),
            std::string::npos)
      << pdf_info.out << pdf_info.err;
  EXPECT_EQ(reports[1].extension(), ".txt");
  const std::string text = ReadFile(reports[1]);
  EXPECT_NE(text.find("Empresa Demostración S.A."), std::string::npos) << text;
  EXPECT_NE(text.find("1003:"), std::string::npos) << text;  // the demo's inactive employee
  EXPECT_NE(text.find("Tarvex: ZInsCalc"), std::string::npos) << text;
  EXPECT_NE(text.find("Usuario: demo"), std::string::npos) << text;

  const Finished second =
      RunToEnd(INSIGNIAS_PATH, {"demo", "--output", (data.path() / "otra").string()}, env);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out.find("Creando"), std::string::npos);
  EXPECT_EQ(ReadFile(password_file), password + "\n");
  const auto elsewhere = ReportPaths(second.out);
  ASSERT_EQ(elsewhere.size(), 2u);
  EXPECT_EQ(elsewhere[0].parent_path(), data.path() / "otra");
}

// The installed programs, as three processes: insignias-server makes the demo database on
// PostgreSQL, `insignias server` serves it on loopback, `insignias run` liquidates on it.
TEST(HostInstalled, RunAgainstTheServerOnPostgresWritesTheLiquidation) {
  TempFolder work;
  const fs::path prefix = work.path() / "prefix";
  const Finished install =
      RunToEnd(CMAKE_COMMAND_PATH, {"--install", INSIGNIAS_BINARY_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  const fs::path bin = prefix / "bin";
  ASSERT_TRUE(fs::exists(prefix / "lib" / "insignias" / "libCInsCalc.so"));
  ASSERT_TRUE(fs::exists(prefix / "lib" / "insignias" / "RptErrores.layout.json"));
  // Installed stripped: the debug information stays in the build tree.
  for (const fs::path& file :
       {bin / "insignias", bin / "insignias-server", prefix / "lib" / "insignias" / "libCInsCalc.so",
        prefix / "lib" / "insignias" / "libplatform.so"}) {
    const Finished sections = RunToEnd("/usr/bin/readelf", {"-S", "-W", file.string()});
    ASSERT_EQ(sections.status, 0) << sections.err;
    EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << file;
    EXPECT_NE(sections.out.find(".text"), std::string::npos) << file;
  }

  test_support::PgDatabase database;
  const std::string uri = database.uri();
  constexpr int kEmployees = 40;
  const Finished init =
      RunToEnd(bin / "insignias-server", {"--init-demo", std::to_string(kEmployees), "--database", uri},
               {{"INSIGNIAS_PASSWORD", kPassword}});
  ASSERT_EQ(init.status, 0) << init.err;

  ProgramRun server(bin / "insignias", {"server", "--listen", "127.0.0.1:0", "--database", uri});
  const auto port = server.WaitForOutput(R"(listening on 127\.0\.0\.1:(\d+))", std::chrono::seconds(20));
  ASSERT_TRUE(port) << server.Errors();

  const fs::path config = work.path() / "insignias.ini";
  std::ofstream(config) << "protocol = DCOM\nserver = 127.0.0.1:" << *port << "\nuser = demo\ncompany = 1\n";
  const fs::path output = work.path() / "informes";
  const Finished run = RunToEnd(
      bin / "insignias", {"run", "--config", config.string(), "--date", Today(), "--output", output.string()},
      {{"INSIGNIAS_PASSWORD", kPassword}});
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("Empleados: Nro. Registros ( 40 )"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Registros procesados: 40 de 40\n" + std::string(kWithErrors)), std::string::npos)
      << run.out;
  ExpectNoPassword(run, kPassword);
  const auto reports = ReportPaths(run.out);
  ASSERT_EQ(reports.size(), 2u) << run.out << run.err;
  EXPECT_EQ(reports[0].parent_path(), output);
  EXPECT_TRUE(fs::exists(reports[0]) && fs::exists(reports[1]));

  // Every employee but the inactive one and the one without points has its result row.
  auto db = database.open();
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM BP_LIQIN WHERE COD_EMPR = 1"), kEmployees - 2);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM BP_LIQIN WHERE COD_EMPL IN (1003, 1004)"), 0);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM BP_LIQIN WHERE COD_USUA = 'demo'"), kEmployees - 2);
}

// Off a terminal the progress is plain lines: the run's position, percentage, elapsed time and
// employee as the host reads them itself, with the rate and the time left once it has moved.
// The run is held at a quarter, a half and three quarters until the view has shown each.
TEST(HostProgress, PlainLinesFollowTheGaugeWithRateAndTimeLeft) {
  TempFolder work;
  const fs::path database = work.path() / "lenta.db";
  constexpr int kEmployees = 2000;
  const Finished init = RunToEnd(INSIGNIAS_SERVER_PATH,
                                 {"--init-demo", std::to_string(kEmployees), "--database", database.string()},
                                 {{"INSIGNIAS_PASSWORD", kPassword}});
  ASSERT_EQ(init.status, 0) << init.err;
  test_support::RunGate gate;  // before the run starts: it looks for the gate as it starts
  ProgramRun program(INSIGNIAS_PATH,
                     {"run", "--database", database.string(), "--user", "demo", "--company", "1", "--output",
                      (work.path() / "informes").string()},
                     {{"INSIGNIAS_PASSWORD", kPassword}});
  for (const int held : {kEmployees / 4, kEmployees / 2, kEmployees * 3 / 4}) {
    gate.Let(kEmployees / 4);
    const std::string shown = "Progreso: " + std::to_string(held) + " de " + std::to_string(kEmployees);
    ASSERT_TRUE(program.WaitForOutput(shown, std::chrono::seconds(60)))
        << "waited for the line \"" << shown << "\"\n"
        << program.Output() << program.Errors();
  }
  gate.Open();
  const Finished run{program.Wait(), program.Output(), program.Errors()};
  ASSERT_EQ(run.status, 1) << run.out << run.err;

  const std::regex line(R"(Progreso: (\d+) de 2000  (\d+)%  (?:\d+h )?(?:\d+m )?\d+s(.*))");
  std::vector<int> positions;
  bool estimated = false;
  for (std::sregex_iterator it(run.out.begin(), run.out.end(), line), end; it != end; ++it) {
    const int position = std::stoi((*it)[1]);
    EXPECT_EQ(std::stoi((*it)[2]), position * 100 / kEmployees) << (*it)[0];
    if (!positions.empty()) {
      EXPECT_GE(position, positions.back()) << run.out;
    }
    positions.push_back(position);
    estimated = estimated || std::regex_search((*it)[3].str(), std::regex(R"(\d+\.\d/s  faltan \d+)"));
  }
  ASSERT_GE(positions.size(), 3u) << run.out;
  EXPECT_GT(positions.back(), 0);
  EXPECT_TRUE(estimated) << run.out;
  EXPECT_EQ(run.out.find("\x1b["), std::string::npos);  // no terminal, no colours
  // The closing message comes after the last progress line.
  EXPECT_GT(run.out.find("Registros procesados: 2000 de 2000"), run.out.rfind("Progreso: "));
}

// The mistakes a new user makes, on a demo database of the LOCAL protocol: each ends with the
// module's own message on stderr, status 2 and no liquidation written.
class HostFailures : public ::testing::Test {
 protected:
  // The demo database is made once and shared by the tests of this suite. A test whose run writes
  // a liquidation must work on a copy, since others expect BP_LIQIN to be empty in this one.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    const Finished init =
        RunToEnd(INSIGNIAS_SERVER_PATH, {"--init-demo", "12", "--database", Database().string()},
                 {{"INSIGNIAS_PASSWORD", kPassword}});
    ASSERT_EQ(init.status, 0) << init.err;
    // The same company without area objectives.
    fs::copy_file(Database(), WithoutObjectives());
    // The connection is a temporary that closes at the end of the statement, before a program
    // opens the file.
    dac::Open("SQLITE", {{"Database", WithoutObjectives().string()}})->execute("DELETE FROM BP_OBARI");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static fs::path Database() { return folder_->path() / "demo.db"; }
  static fs::path WithoutObjectives() { return folder_->path() / "sin-objetivos.db"; }

  // Gives the arguments of a run that lacks only a password and, where it matters, a date. Each
  // call returns a new list, to which the tests append their own options.
  static std::vector<std::string> Local(const fs::path& database) {
    return {"run",    "--database", database.string(),
            "--user", "demo",       "--company",
            "1",      "--output",   (folder_->path() / "informes").string()};
  }
  // Opens a new connection for the count, so it sees what the finished process left in the file.
  static int64_t Written(const fs::path& database, const std::string& table) {
    auto db = dac::Open("SQLITE", {{"Database", database.string()}});
    return Count(*db, "SELECT COUNT(*) FROM " + table);
  }

  // A pointer, so that the folder is made and removed with the suite and not with the whole test
  // program.
  static TempFolder* folder_;
};
TempFolder* HostFailures::folder_ = nullptr;

TEST_F(HostFailures, EachEndsWithTheModulesMessageAndWritesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string password;
    std::string message;
    fs::path database;
  };
  const std::string closed = "127.0.0.1:" + std::to_string(test_support::FreeLoopbackPort());
  std::vector<Case> cases{
      {"wrong password", Local(Database()), "otra-clave", "Usuario o contraseña incorrectos", Database()},
      {"server not running",
       {"run", "--protocol", "DCOM", "--server", closed, "--user", "demo", "--company", "1"},
       kPassword,
       "No se pudo conectar con el servidor de aplicaciones " + closed,
       Database()},
      {"date that is not a date", Local(Database()), kPassword, "'31/02/2026' is not a valid date",
       Database()},
      {"no area objectives with the evaluation option", Local(WithoutObjectives()), kPassword,
       "No Existe objetivo de area para el proceso de Insignias.", WithoutObjectives()},
      {"no employees in the period", Local(Database()), kPassword,
       "No hay registros para generar el proceso.", Database()},
      // The report's folder is checked before anything is liquidated.
      {"report folder that is a file", Local(Database()), kPassword,
       "la carpeta del informe de errores " + Database().string() +
           " no se puede usar: es un archivo, no una carpeta; indique otra con --output",
       Database()},
      {"report folder that cannot be made", Local(Database()), kPassword,
       "la carpeta del informe de errores /proc/informes no se puede usar: no se pudo crear", Database()},
  };
  cases[2].arguments.insert(cases[2].arguments.end(), {"--date", "31/02/2026"});
  cases[3].arguments.insert(cases[3].arguments.end(), {"--date", Today(), "--period", "1"});
  cases[4].arguments.insert(cases[4].arguments.end(), {"--date", "01/01/2000"});
  cases[5].arguments.insert(cases[5].arguments.end(), {"--date", Today(), "--output", Database().string()});
  cases[6].arguments.insert(cases[6].arguments.end(), {"--date", Today(), "--output", "/proc/informes"});

  for (const Case& c : cases) {
    const int64_t registry = Written(c.database, "GN_RGPRO");
    const Finished run = RunToEnd(INSIGNIAS_PATH, c.arguments, {{"INSIGNIAS_PASSWORD", c.password}});
    EXPECT_EQ(run.status, 2) << c.name << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_EQ(run.out.find("Proceso Terminado"), std::string::npos) << c.name;
    EXPECT_EQ(Written(c.database, "BP_LIQIN"), 0) << c.name;
    EXPECT_EQ(Written(c.database, "GN_RGPRO"), registry) << c.name;
    ExpectNoPassword(run, c.password);
  }
}

TEST_F(HostFailures, CriteriaNarrowTheSelectionAndABadOneIsRefused) {
  // The first run below writes its liquidation, so it works on a copy of the shared database.
  const fs::path database = folder_->path() / "criterios.db";
  fs::copy_file(Database(), database, fs::copy_options::overwrite_existing);
  // An employee with an award in the month of the run (dates are stored as YYYY-MM-DD).
  const std::string today = Today();  // DD/MM/YYYY
  // Picks year and month out of the date: 05/03/2026 gives 2026-03, which is compared with the
  // first seven characters of FEC_ASIG.
  const std::string month = today.substr(6, 4) + "-" + today.substr(3, 2);
  auto db = dac::Open("SQLITE", {{"Database", database.string()}});
  const int64_t employee = Count(*db,
                                 "SELECT CAST(MIN(COD_EMPL) AS INTEGER) FROM BP_ASINS WHERE COD_EMPR = 1 "
                                 "AND substr(FEC_ASIG, 1, 7) = '" +
                                     month + "'");
  // MIN yields a row even if no award matches, so this check is what stops the test when there is
  // no employee to select.
  ASSERT_GT(employee, 0);

  auto arguments = Local(database);
  arguments.insert(arguments.end(), {"--date", today, "--criteria", "COD_EMPL=" + std::to_string(employee)});
  const Finished one = RunToEnd(INSIGNIAS_PATH, arguments, {{"INSIGNIAS_PASSWORD", kPassword}});
  // The chosen employee may be liquidated (0) or reported with an error (1). Either is fine here,
  // as the test is about the selection of one record; 2 would mean that the criterion was refused.
  EXPECT_LE(one.status, 1) << one.out << one.err;
  EXPECT_NE(one.out.find("Nro. Registros ( 1 )"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("Registros procesados: 1 de 1"), std::string::npos) << one.out;

  // Taken after the good run, so this is the level that the refused ones must leave unchanged.
  const int64_t liquidated = Written(database, "BP_LIQIN");
  // Three ways to be wrong: a value that is not a number, a column that does not exist and a
  // criterion without a value.
  for (const std::string bad : {"COD_EMPL=abc", "NO_EXISTE=1", "COD_EMPL"}) {
    auto refused = Local(database);
    refused.insert(refused.end(), {"--date", today, "--criteria", bad});
    const Finished run = RunToEnd(INSIGNIAS_PATH, refused, {{"INSIGNIAS_PASSWORD", kPassword}});
    EXPECT_EQ(run.status, 2) << bad << "\n" << run.out << run.err;
    EXPECT_EQ(run.out.find("Proceso Terminado"), std::string::npos) << bad;
    EXPECT_EQ(Written(database, "BP_LIQIN"), liquidated) << bad;
  }
}

TEST_F(HostFailures, APasswordIsNeverTakenFromTheCommandLineNorMissing) {
  std::vector<std::string> with_password = Local(Database());
  with_password.insert(with_password.end(), {"--password", kPassword});
  const Finished given = RunToEnd(INSIGNIAS_PATH, with_password, {{"INSIGNIAS_PASSWORD", ""}});
  EXPECT_EQ(given.status, 2);
  EXPECT_NE(given.err.find("la contraseña no va en la línea de órdenes"), std::string::npos) << given.err;
  ExpectNoPassword(given, kPassword);

  const Finished missing = RunToEnd(INSIGNIAS_PATH, Local(Database()), {{"INSIGNIAS_PASSWORD", ""}});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("falta la contraseña"), std::string::npos) << missing.err;

  std::vector<std::string> unreadable = Local(Database());
  unreadable.insert(unreadable.end(), {"--password-file", (folder_->path() / "no-existe").string()});
  const Finished unread = RunToEnd(INSIGNIAS_PATH, unreadable, {{"INSIGNIAS_PASSWORD", ""}});
  EXPECT_EQ(unread.status, 2);
  EXPECT_NE(unread.err.find("no se puede leer la contraseña de"), std::string::npos) << unread.err;
  EXPECT_NE(unread.err.find("indique con --password-file un archivo legible"), std::string::npos)
      << unread.err;

  const fs::path file = folder_->path() / "clave";
  std::ofstream(file) << kPassword << "\n";
  std::vector<std::string> from_file = Local(Database());
  from_file.insert(from_file.end(), {"--password-file", file.string(), "--date", "01/01/2000"});
  const Finished read = RunToEnd(INSIGNIAS_PATH, from_file, {{"INSIGNIAS_PASSWORD", "otra-clave"}});
  // Logged in with the file's password: it got as far as the empty list.
  EXPECT_NE(read.err.find("No hay registros para generar el proceso."), std::string::npos) << read.err;
}

// The settings file gives every setting; an option given as well wins.
TEST_F(HostFailures, TheSettingsFileIsReadAndAnOptionWinsOverIt) {
  const fs::path own = folder_->path() / "ajustes.db";  // this run writes its liquidation
  fs::copy_file(Database(), own, fs::copy_options::overwrite_existing);
  const fs::path config = folder_->path() / "ajustes.ini";
  std::ofstream(config) << "database = " << own.string() << "\nuser = demo\ncompany = 1\ndate = 01/01/2000\n"
                        << "output = " << (folder_->path() / "desde-ajustes").string() << "\n";
  const std::map<std::string, std::string> env{{"INSIGNIAS_PASSWORD", kPassword}};
  // The date comes from the file alone and selects nobody, so this run writes nothing and leaves
  // the copy ready for the next one.
  const Finished from_file = RunToEnd(INSIGNIAS_PATH, {"run", "--config", config.string()}, env);
  EXPECT_EQ(from_file.status, 2);
  EXPECT_NE(from_file.err.find("No hay registros para generar el proceso."), std::string::npos)
      << from_file.err;

  // Only the date is replaced; the database, the user, the company and the output folder still
  // come from the file.
  const Finished overridden =
      RunToEnd(INSIGNIAS_PATH, {"run", "--config", config.string(), "--date", Today()}, env);
  EXPECT_EQ(overridden.status, 1) << overridden.out << overridden.err;
  const auto reports = ReportPaths(overridden.out);
  ASSERT_EQ(reports.size(), 2u) << overridden.out;
  EXPECT_EQ(reports[0].parent_path(), folder_->path() / "desde-ajustes");
  // Twelve employees were created, of whom two get no row, so ten are expected. The refused run
  // before added none.
  EXPECT_EQ(Written(own, "BP_LIQIN"), 12 - 2);
}

}  // namespace
