// Ctrl+C in the terminal during `insignias run`, typed into a real terminal (tmux): once, the
// run stops after the employees it is writing and the program ends with its own status after
// the closing message, and running it again continues the stopped run; twice, it leaves at once
// and what the database holds is whole. And
// SIGTERM of a run through insignias-server, as a service manager sends it. The run
// is held at the server's gate (in process: LOCAL) while the keys are typed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "host_test_values.h"
#include "platform/dac/open.h"
#include "program_run.h"
#include "support/run_gate.h"
#include "support/tmux_pane.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using host_test::Today;

constexpr char kPassword[] = "clave-de-prueba-7";
constexpr int kEmployees = 3000;
constexpr int kThird = kEmployees / 3;
constexpr auto kBound = std::chrono::seconds(60);

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The shell prints the program's status and then waits, so the pane stays to be read.
std::string KeptOpen(const std::string& command) { return command + "; echo \"estado=$?\"; exec cat"; }

class HostStop : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "insignias-stop-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    database_ = folder_ / "demo.sqlite3";
    const auto init = host_test::RunToEnd(
        INSIGNIAS_SERVER_PATH, {"--init-demo", std::to_string(kEmployees), "--database", database_.string()},
        {{"INSIGNIAS_PASSWORD", kPassword}});
    ASSERT_EQ(init.status, 0) << init.err;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string RunCommand() const {
    return "cd " + Quoted(folder_.string()) + " && env INSIGNIAS_PASSWORD=" + Quoted(kPassword) +
           " INSIGNIAS_RUN_GATE=" + Quoted(test_support::RunGate::Path().string()) + " " +
           Quoted(INSIGNIAS_PATH) + " run --database " + Quoted(database_.string()) +
           " --user demo --company 1 --date " + Today() + " --output informes";
  }

  std::unique_ptr<dac::Connection> Open() const {
    return dac::Open("SQLITE", {{"Database", database_.string()}});
  }
  std::int64_t Scalar(const std::string& sql) const {
    auto db = Open();
    auto statement = db->prepare(sql);
    EXPECT_EQ(statement->step(), dac::StepResult::Row) << sql;
    return statement->value(0).as_integer();
  }
  // Waits until the query's single value is `expected`.
  bool WaitForValue(const std::string& sql, std::int64_t expected) const {
    return test_support::WaitUntil([&] { return fs::exists(database_) && Scalar(sql) == expected; }, kBound);
  }
  // The run has committed a third and waits at the gate.
  bool HeldAtAThird() const {
    return WaitForValue(
        "SELECT COUNT(*) FROM BP_EJLIQ WHERE EST_EJEC = 'P' AND NUM_PROC = " + std::to_string(kThird), 1);
  }
  // The server has taken the stop request (the run's registry row carries it).
  bool StopTaken() const { return WaitForValue("SELECT COUNT(*) FROM GN_RGPRO WHERE RES_RGPR = 'D'", 1); }

  fs::path folder_;
  fs::path database_;
  test_support::RunGate gate_;
};

TEST_F(HostStop, OneCtrlCStopsTheRunAfterItsCurrentEmployeesAndEndsWithItsOwnStatus) {
  test_support::TmuxPane terminal(KeptOpen(RunCommand()), 200, 50);
  gate_.Let(kThird);
  ASSERT_TRUE(HeldAtAThird()) << "the run never reached the gate\n" << terminal.Screen();
  terminal.Type("C-c");
  ASSERT_TRUE(
      terminal.WaitFor("Deteniendo la liquidación después del empleado en curso\\.\\.\\. Ctrl\\+C otra vez "
                       "para salir sin esperar"))
      << terminal.Screen();
  ASSERT_TRUE(StopTaken()) << terminal.Screen();
  gate_.Open();

  const auto status = terminal.WaitFor("estado=(\\d+)");
  ASSERT_TRUE(status) << terminal.Screen();
  EXPECT_EQ(*status, "3") << terminal.Screen();
  const std::string screen = terminal.Screen();
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(screen, counts,
                                std::regex("Registros procesados: (\\d+) de (\\d+)\\s+Proceso "
                                           "Terminado con Errores\\. Ver Detalle\\.")))
      << screen;
  const int processed = std::stoi(counts[1].str());
  EXPECT_EQ(processed, kThird);
  EXPECT_EQ(std::stoi(counts[2].str()), kEmployees);
  EXPECT_NE(screen.find("Informe de errores: "), std::string::npos) << screen;
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GN_DLOGE WHERE TXT_ERRO LIKE '%detenido a pedido del usuario%'"), 1);
  EXPECT_EQ(Scalar("SELECT NUM_PROC FROM BP_EJLIQ"), processed);

  // Run again, it continues the stopped run: the module's count covers the whole list, the
  // totals line only what the rerun itself did.
  const auto liquidated = Scalar("SELECT NUM_LIQU FROM BP_HILIQ WHERE EST_EJEC = 'D'");
  const auto rerun =
      host_test::RunToEnd(INSIGNIAS_PATH,
                          {"run", "--database", database_.string(), "--user", "demo", "--company", "1",
                           "--date", Today(), "--output", (folder_ / "informes").string()},
                          {{"INSIGNIAS_PASSWORD", kPassword}});
  EXPECT_EQ(rerun.status, 1) << rerun.out << rerun.err;
  const auto all = std::to_string(kEmployees), left = std::to_string(kEmployees - liquidated);
  EXPECT_NE(rerun.out.find("Registros procesados: " + all + " de " + all + "\n"), std::string::npos)
      << rerun.out;
  EXPECT_TRUE(std::regex_search(
      rerun.out, std::regex("Totales de la liquidación \\d+: procesados " + left + " de " + left +
                            ".* \\(continúa la liquidación detenida \\d+: cuenta solo los empleados que "
                            "quedaban por liquidar\\)\n")))
      << rerun.out;
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BP_LIQIN"), Scalar("SELECT SUM(NUM_LIQU) FROM BP_HILIQ"));
}

TEST_F(HostStop, TwoCtrlCLeaveAtOnceAndLeaveOnlyWholeEmployees) {
  test_support::TmuxPane terminal(KeptOpen(RunCommand()), 200, 50);
  gate_.Let(kThird);
  ASSERT_TRUE(HeldAtAThird()) << "the run never reached the gate\n" << terminal.Screen();
  terminal.Type("C-c");
  ASSERT_TRUE(terminal.WaitFor("Deteniendo la liquidación")) << terminal.Screen();
  terminal.Type("C-c");
  // It leaves while the run is still held: nothing waits for the run's end.
  const auto status = terminal.WaitFor("estado=(\\d+)");
  ASSERT_TRUE(status) << terminal.Screen();
  EXPECT_EQ(*status, "130") << terminal.Screen();
  EXPECT_NE(terminal.Screen().find("salida sin esperar el fin de la liquidación"), std::string::npos);
  gate_.Open();

  // What the run committed before the gate is there, each employee whole; nothing after it.
  const auto committed = Scalar("SELECT NUM_PROC FROM BP_EJLIQ");
  EXPECT_EQ(committed, kThird);
  const auto rows = Scalar("SELECT COUNT(*) FROM BP_LIQIN");
  EXPECT_GT(rows, 0);
  EXPECT_LE(rows, committed);
  EXPECT_EQ(
      Scalar("SELECT COUNT(*) FROM BP_LIQIN WHERE NUM_INSI IS NULL OR PUN_LIQU IS NULL OR FEC_LIQU IS NULL"),
      0);
  auto db = Open();
  auto check = db->prepare("PRAGMA integrity_check");
  ASSERT_EQ(check->step(), dac::StepResult::Row);
  EXPECT_EQ(check->value(0).as_text(), "ok");
}

// `kill -TERM` of a DCOM run: the server stops the run after its current employees and the
// program waits for the closing message, as for Ctrl+C; the server goes on serving.
TEST_F(HostStop, SigtermOfADcomRunStopsItOnTheServerAndWaitsForItsEnd) {
  host_test::ProgramRun server(INSIGNIAS_SERVER_PATH,
                               {"--listen", "127.0.0.1:0", "--database", database_.string()});
  const auto port = server.WaitForOutput(R"(listening on 127\.0\.0\.1:(\d+))", kBound);
  ASSERT_TRUE(port) << server.Errors();
  host_test::ProgramRun run(
      INSIGNIAS_PATH,
      {"run", "--protocol", "DCOM", "--server", "127.0.0.1:" + *port, "--user", "demo", "--company", "1",
       "--date", Today(), "--output", (folder_ / "informes").string()},
      {{"INSIGNIAS_PASSWORD", kPassword}});
  gate_.Let(kThird);
  ASSERT_TRUE(HeldAtAThird()) << run.Output() << run.Errors();
  run.Signal(SIGTERM);
  ASSERT_TRUE(run.WaitForOutput("(Deteniendo la liquidación después del empleado en curso)", kBound))
      << run.Output() << run.Errors();
  ASSERT_TRUE(StopTaken()) << run.Output() << run.Errors();
  gate_.Open();
  EXPECT_EQ(run.Wait(), 3) << run.Output() << run.Errors();
  EXPECT_NE(run.Output().find("Registros procesados: " + std::to_string(kThird) + " de " +
                              std::to_string(kEmployees) + "\nProceso Terminado con Errores. Ver Detalle."),
            std::string::npos)
      << run.Output();
  EXPECT_EQ(
      Scalar("SELECT COUNT(*) FROM BP_HILIQ WHERE EST_EJEC = 'D' AND NUM_PROC = " + std::to_string(kThird)),
      1);
  EXPECT_TRUE(server.WaitForOutput("(listening)", kBound)) << "the server ended with the run";
}

}  // namespace
