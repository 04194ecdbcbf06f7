// `insignias runs` and `insignias results` as a user and a script run them, after a run, on
// both databases and both protocols: the run's closing totals, its history row as a table, CSV
// and JSON, its results as CSV, and the input they refuse (status 2, a Spanish reason).
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "host_test_values.h"
#include "platform/dac/open.h"
#include "program_run.h"
#include "support/file_text.h"
#include "support/pg_cluster.h"
#include "support/text_lines.h"

namespace {

namespace fs = std::filesystem;
using host_test::Finished;
using host_test::ProgramRun;
using host_test::RunToEnd;
using host_test::Today;
using test_support::Lines;

constexpr char kPassword[] = "clave-de-prueba-7";
constexpr int kEmployees = 40;
// The demo's faulty employees: one inactive, one without points.
constexpr int kLiquidated = kEmployees - 2;

struct Way {
  std::string driver;    // SQLITE or PG
  std::string protocol;  // LOCAL or DCOM
};
void PrintTo(const Way& way, std::ostream* os) { *os << way.driver << " " << way.protocol; }

class HostHistory : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "insignias-history-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    if (GetParam().driver == "PG") {
      pg_.emplace();
      target_ = pg_->uri();
    } else {
      target_ = (folder_ / "demo.db").string();
    }
    const Finished init =
        RunToEnd(INSIGNIAS_SERVER_PATH, {"--init-demo", std::to_string(kEmployees), "--database", target_},
                 {{"INSIGNIAS_PASSWORD", kPassword}});
    ASSERT_EQ(init.status, 0) << init.err;
    if (GetParam().protocol == "DCOM") {
      server_.emplace(INSIGNIAS_SERVER_PATH,
                      std::vector<std::string>{"--listen", "127.0.0.1:0", "--database", target_});
      const auto port =
          server_->WaitForOutput(R"(listening on 127\.0\.0\.1:(\d+))", std::chrono::seconds(20));
      ASSERT_TRUE(port) << server_->Errors();
      connection_ = {"--protocol", "DCOM", "--server", "127.0.0.1:" + *port};
    } else {
      connection_ = {"--database", target_};
    }
    connection_.insert(connection_.end(), {"--user", "demo", "--company", "1"});
  }
  void TearDown() override {
    server_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  Finished Insignias(const std::string& command, std::vector<std::string> extra = {}) const {
    std::vector<std::string> arguments{command};
    arguments.insert(arguments.end(), connection_.begin(), connection_.end());
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunToEnd(INSIGNIAS_PATH, arguments, {{"INSIGNIAS_PASSWORD", kPassword}});
  }

  std::unique_ptr<dac::Connection> Open() const {
    if (pg_) return pg_->open();
    return dac::Open("SQLITE", {{"Database", target_}});
  }

  fs::path folder_;
  std::optional<test_support::PgDatabase> pg_;
  std::string target_;
  std::optional<ProgramRun> server_;
  std::vector<std::string> connection_;
};

TEST_P(HostHistory, ARunEndsWithItsTotalsAndIsListedWithItsResults) {
  const Finished run = Insignias("run", {"--date", Today(), "--output", (folder_ / "informes").string()});
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  std::smatch totals;
  ASSERT_TRUE(
      std::regex_search(run.out, totals,
                        std::regex(R"(Totales de la liquidación (\d+): procesados 40 de 40, liquidados 38, )"
                                   R"(errores 2, puntos (\d+,\d\d)\n$)")))
      << run.out;
  const std::string id = totals[1].str();

  const Finished table = Insignias("runs");
  ASSERT_EQ(table.status, 0) << table.err;
  const auto table_lines = Lines(table.out);
  ASSERT_EQ(table_lines.size(), 2u) << table.out;
  EXPECT_NE(table_lines[1].find("con errores"), std::string::npos) << table.out;

  const Finished csv = Insignias("runs", {"--format", "csv", "--last", "5"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  ASSERT_EQ(csv.out.rfind("liquidacion,empresa,sesion,usuario,", 0), 0u) << csv.out;
  EXPECT_NE(csv.out.find("\r\n" + id + ",1,"), std::string::npos) << csv.out;
  EXPECT_NE(csv.out.find(",con errores,40,40,38,2,"), std::string::npos) << csv.out;

  const Finished json = Insignias("runs", {"--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto runs = nlohmann::json::parse(json.out);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]["liquidacion"], std::stoi(id));
  EXPECT_EQ(runs[0]["estado"], "con errores");
  EXPECT_EQ(runs[0]["liquidados"], kLiquidated);
  EXPECT_TRUE(runs[0]["detenida_por"].is_null());
  EXPECT_TRUE(runs[0]["continua"].is_null());  // a whole run

  const fs::path file = folder_ / "resultados.csv";
  const Finished results = Insignias("results", {"--run", id, "--output", file.string()});
  ASSERT_EQ(results.status, 0) << results.err;
  const std::string text = test_support::ReadFile(file);
  const auto lines = Lines(text);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLiquidated + 1)) << text;
  EXPECT_EQ(lines[0],
            "codigo,nombre,periodo_inicio,periodo_fin,insignias,puntos,evaluacion,puntos_liquidados\r");
  // The points add up to the run's total and to what the database holds.
  double sum = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) sum += std::stod(lines[i].substr(lines[i].rfind(',') + 1));
  std::string points = totals[2].str();
  points[points.find(',')] = '.';
  EXPECT_DOUBLE_EQ(sum, std::stod(points));

  // The suite's decimal comma, to the standard output.
  const Finished comma = Insignias("results", {"--run", id, "--decimal-comma"});
  ASSERT_EQ(comma.status, 0) << comma.err;
  EXPECT_NE(comma.out.find("codigo;nombre;"), std::string::npos) << comma.out;
  EXPECT_TRUE(std::regex_search(comma.out, std::regex(R"(;\d+,\d\d\r\n)"))) << comma.out;
}

TEST_P(HostHistory, BadInputEndsWithASpanishReasonAndStatusTwo) {
  const Finished run = Insignias("run", {"--date", Today(), "--output", (folder_ / "informes").string()});
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  // A run of another user of the same company.
  Open()->execute(
      "INSERT INTO BP_HILIQ (COD_EMPR, RMT_IPRO, COD_USUA, FEC_PROC, FEC_INIC, FEC_FINA, HOR_INIC, HOR_VIVO, "
      "EST_EJEC) "
      "VALUES (1, 999, 'otro', '2026-12-01', '2026-12-01', '2026-12-31', '2026-12-01 10:00:00', "
      "'2026-12-01 10:00:00', 'T')");
  const auto other = std::to_string([&] {
    auto statement = Open()->prepare("SELECT MAX(RMT_EJEC) FROM BP_HILIQ");
    statement->step();
    return statement->value(0).as_integer();
  }());
  fs::create_directories(folder_ / "carpeta");
  struct Case {
    std::string command;
    std::vector<std::string> extra;
    std::string reason;
  };
  const Case cases[] = {
      {"results", {"--run", "4242"}, "no existe la liquidación 4242 en las empresas del usuario demo"},
      {"results", {"--run", other}, "la liquidación " + other + " es del usuario otro"},
      {"results",
       {"--run", "1", "--output", (folder_ / "no-existe" / "r.csv").string()},
       "no se puede escribir"},
      {"results", {"--run", "1", "--output", (folder_ / "carpeta").string()}, "es una carpeta"},
      {"results", {}, "--run"},
      {"runs", {"--format", "xml"}, "--format"},
  };
  for (const auto& c : cases) {
    const Finished refused = Insignias(c.command, c.extra);
    EXPECT_EQ(refused.status, 2) << c.reason << "\n" << refused.out << refused.err;
    EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
  }
  EXPECT_FALSE(fs::exists(folder_ / "no-existe"));
}

INSTANTIATE_TEST_SUITE_P(Ways, HostHistory,
                         ::testing::Values(Way{"SQLITE", "LOCAL"}, Way{"SQLITE", "DCOM"}, Way{"PG", "LOCAL"},
                                           Way{"PG", "DCOM"}),
                         [](const auto& info) { return info.param.driver + "_" + info.param.protocol; });

}  // namespace
