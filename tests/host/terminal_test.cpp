// insignias run on a real terminal 80 columns wide (a tmux pane): one progress line at a time,
// redrawn in place, and a clean end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/run_gate.h"
#include "support/text_lines.h"
#include "support/tmux_pane.h"

namespace {

namespace fs = std::filesystem;
using host_test::Finished;
using host_test::RunToEnd;
using test_support::Lines;

constexpr char kPassword[] = "clave-de-prueba-7";
constexpr int kEmployees = 2000;
constexpr int kColumns = 80;

size_t Characters(const std::string& text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

TEST(HostTerminal, At80ColumnsTheProgressIsOneLineRedrawnInPlaceAndTheEndIsClean) {
  if (test_support::TmuxPane::Program().empty()) GTEST_SKIP() << "tmux is needed (./run deps installs it)";
  char pattern[] = "/tmp/insignias-terminal-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path work = pattern;
  const fs::path database = work / "demo.db";
  const Finished init = RunToEnd(INSIGNIAS_SERVER_PATH,
                                 {"--init-demo", std::to_string(kEmployees), "--database", database.string()},
                                 {{"INSIGNIAS_PASSWORD", kPassword}});
  ASSERT_EQ(init.status, 0) << init.err;
  const fs::path password = work / "clave";
  { std::ofstream(password) << kPassword << '\n'; }

  test_support::RunGate gate;  // the pane's programs inherit the setting
  // After the program the pane stays open until the test ends its session, so its last screen can be read.
  const std::string command = std::string(INSIGNIAS_PATH) + " run --database " + database.string() +
                              " --user demo --company 1 --password-file " + password.string() + " --output " +
                              (work / "informes").string() + "; echo \"FIN $?\"; exec tail -f /dev/null";
  test_support::TmuxPane pane(command, kColumns, 40);

  gate.Let(kEmployees / 4);
  ASSERT_TRUE(pane.WaitFor("500 de 2000")) << pane.Screen();
  // Held a quarter of the way: one progress line, within the width, beside nothing wrapped.
  int progress_lines = 0;
  for (const std::string& line : Lines(pane.Screen())) {
    if (line.find(" de 2000") == std::string::npos) continue;
    ++progress_lines;
    EXPECT_LT(Characters(line), static_cast<size_t>(kColumns)) << line;
    EXPECT_NE(line.find("25%"), std::string::npos) << line;
  }
  EXPECT_EQ(progress_lines, 1) << pane.Screen();

  gate.Open();
  ASSERT_TRUE(pane.WaitFor("FIN ")) << pane.Screen();
  const std::string screen = pane.Screen();
  EXPECT_NE(screen.find("FIN 1"), std::string::npos) << screen;
  // The bar is gone: the closing message starts on a line of its own, right after the start's.
  EXPECT_NE(screen.find("indicará la finalización del mismo.\nTiempo Total de Proceso:"), std::string::npos)
      << screen;
  for (const std::string& line : Lines(screen)) {
    EXPECT_EQ(line.find("[#"), std::string::npos) << line;
    EXPECT_EQ(line.find("[."), std::string::npos) << line;
  }
  // Nothing wrapped up to the report's paths (long file names may).
  const auto before_paths = [](const std::string& text) {
    return text.substr(0, text.find("Informe de errores:"));
  };
  EXPECT_EQ(before_paths(screen), before_paths(pane.Rows())) << "a line of the pane wrapped";
  fs::remove_all(work);
}

}  // namespace
