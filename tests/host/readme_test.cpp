// The README's example of a run against insignias-server on PostgreSQL, run as written (only
// the database address, the password, the port and the build folder are this test's), on a demo
// database made now: it works whatever the day.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "program_run.h"
#include "support/file_text.h"
#include "support/free_port.h"
#include "support/pg_cluster.h"

namespace {

namespace fs = std::filesystem;
using host_test::Finished;
using host_test::ProgramRun;
using host_test::RunToEnd;

constexpr char kPassword[] = "clave-del-readme-7";

// The commands of the first code block after `heading`, continuation lines joined, comments left out.
std::vector<std::string> CommandsUnder(const std::string& readme, const std::string& heading) {
  const auto at = readme.find(heading);
  if (at == std::string::npos) return {};
  const auto open = readme.find("```\n", at);
  const auto close = readme.find("```", open + 4);
  std::istringstream block(readme.substr(open + 4, close - open - 4));
  std::vector<std::string> commands;
  std::string pending;
  for (std::string line; std::getline(block, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    commands.push_back(pending + line);
    pending.clear();
  }
  return commands;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST(Readme, TheServerExampleRunsAsWrittenOnADemoMadeToday) {
  const auto commands = CommandsUnder(test_support::ReadFile(fs::path(INSIGNIAS_SOURCE_DIR) / "README.md"),
                                      "### Against a server on PostgreSQL");
  ASSERT_EQ(commands.size(), 3u) << "init-demo, server, run";

  test_support::PgDatabase database;
  const std::string port = std::to_string(test_support::FreeLoopbackPort());
  char pattern[] = "/tmp/insignias-readme-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path work = pattern;
  // This test's own places; everything else is the README's.
  auto local = [&](std::string command) {
    command = Replaced(command, "postgresql://user@host:5432/insignias", database.uri());
    command = Replaced(command, "INSIGNIAS_PASSWORD=...", std::string("INSIGNIAS_PASSWORD=") + kPassword);
    command = Replaced(command, "127.0.0.1:8211", "127.0.0.1:" + port);
    command = Replaced(command, "build/release/bin/", std::string(INSIGNIAS_BINARY_DIR) + "/bin/");
    // exec, so that the program itself gets the test's signals; env takes the assignments.
    const bool assigns = std::regex_search(command, std::regex(R"(^\w+=)"));
    return "cd " + work.string() + " && exec " + (assigns ? "env " : "") + command;
  };

  const Finished init = RunToEnd("/bin/sh", {"-c", local(commands[0])});
  ASSERT_EQ(init.status, 0) << commands[0] << "\n" << init.err;
  ProgramRun server("/bin/sh", {"-c", local(commands[1])});
  ASSERT_TRUE(server.WaitForOutput("listening on", std::chrono::seconds(60))) << server.Errors();
  const Finished run = RunToEnd("/bin/sh", {"-c", local(commands[2])});
  // The demo's faulty rows end the run with errors and their report.
  EXPECT_EQ(run.status, 1) << commands[2] << "\n" << run.out << run.err;
  EXPECT_NE(run.out.find("Registros procesados: 300 de 300"), std::string::npos) << run.out << run.err;
  EXPECT_NE(run.out.find("Informe de errores: " + (work / "informes").string()), std::string::npos)
      << run.out;
  fs::remove_all(work);
}

}  // namespace
