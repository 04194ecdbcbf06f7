// A whole liquidation run as the user makes it, through the dlopened module and the window API:
// select the employees, start, look at the progress while the run lasts, read the closing
// message. Against the local server object on an SQLite file (protocol "LOCAL") and against
// insignias-server on loopback (protocol "DCOM").
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "framework/Ugnproce.h"
#include "module_host.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "platform/vcl/application.h"
#include "platform/vcl/control.h"
#include "platform/vcl/handle_table.h"
#include "platform/vcl/message_box_flags.h"
#include "server/demo/demo_data.h"
#include "server_process.h"
#include "support/run_gate.h"
#include "support/sqlite_temp_file.h"

namespace {

using rtl::String;
using run_test::ModuleHost;
using run_test::ShownBox;

constexpr char kPassword[] = "clave-demo";
constexpr char16_t kTitle[] = u"Insignias (prueba de corrida)";
constexpr char kInfoMessage[] =
    "Podrá consultar el estado del proceso en la pestaña \"Estadísticas del Proceso\".\r"
    "Una vez terminado el proceso se indicará la finalización del mismo.";
constexpr int32_t kPureGreen = 255 << 8;

std::string Utf8(const String& s) { return rtl::ToUtf8(s); }

// CPU time the calling thread has used.
std::chrono::microseconds ThreadCpu() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// What the progress tab showed after one press of "Actualizar".
struct Snapshot {
  std::string employee;
  std::string elapsed;
  std::string position;
  ZwGaugeState gauge;
};

enum class Protocol { Local, Dcom };

class LiquidationRun : public ::testing::TestWithParam<Protocol> {
 protected:
  void SetUp() override { vcl::Application()->SetTitle(kTitle); }
  void TearDown() override {
    if (HasFailure())
      for (const auto& error : host_->errors) std::cerr << "error shown: " << Utf8(error.message) << "\n";
    host_.reset();
    server_.reset();
  }

  // A demo database of `employees` and the module loaded on it with the protocol under test.
  void LoadDemo(int employees) {
    database_ = std::make_unique<test_support::SqliteTempFile>();
    server::CreateDemo(*database_->open(), employees, kPassword);
    run_test::Session session;
    session.protocol = u"LOCAL";
    session.server = database_->path().u16string();
    if (GetParam() == Protocol::Dcom) {
      server_.emplace(database_->path().string());
      session.protocol = u"DCOM";
      session.server = rtl::FromUtf8(server_->address());
    }
    session.password = u"clave-demo";
    host_ = std::make_unique<ModuleHost>();
    ASSERT_NE(host_->Load(session), 0u);
  }

  // The month's employees listed with the query button, as the user does.
  void SelectEmployees() {
    ASSERT_EQ(host_->Leave(u"edtFecInic"), ZW_OK);
    ASSERT_EQ(host_->Click(u"ZSDBQbe1"), ZW_OK);
  }

  std::int64_t Count(const std::string& sql) {
    auto statement = database_->open()->prepare(sql);
    EXPECT_EQ(statement->step(), dac::StepResult::Row);
    return statement->value(0).as_integer();
  }
  std::int64_t LogRows() {
    return Count("SELECT COUNT(*) FROM GN_DLOGE WHERE COD_EMPR = 1 AND RMT_LOGP = " +
                 std::to_string(framework::gInSessionID));
  }
  std::int64_t RegistryRows() {
    return Count("SELECT COUNT(*) FROM GN_RGPRO WHERE COD_EMPR = 1 AND RMT_IPRO = " +
                 std::to_string(framework::gInSessionID));
  }
  // The next run waits at each of `at` (ascending) until the progress tab has shown it there.
  void HoldAt(std::vector<int> at) {
    gate_.emplace();
    holds_ = std::move(at);
    gate_->Let(holds_.front());
  }
  // Rows an earlier run of this session left behind, marked so that they can be told apart.
  void LeaveRowsOfAnEarlierRun() {
    const std::string session = std::to_string(framework::gInSessionID);
    auto db = database_->open();
    db->execute(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
        "FEC_PROC, "
        "RMT_THRD, TXT_ERRO) VALUES ('demo', '2026-01-01 00:00:00', 'A', 1, " +
        session + ", 'demo ', 'zinscalc', '2026-01-01 00:00:00', 1, 'corrida anterior')");
    db->execute("INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, NUM_ERRO) VALUES (1, " +
                session + ", 'DEMO', 'ZINSCALC', -7)");
    db->execute(
        "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, "
        "NUM_RGPR) "
        "VALUES (" +
        session + ", 1, 1, 'corrida anterior', 7, 'demo', 'ZInsCalc', 7)");
  }
  std::int64_t MarkedRows() {
    return Count("SELECT COUNT(*) FROM GN_DLOGE WHERE TXT_ERRO = 'corrida anterior'") +
           Count("SELECT COUNT(*) FROM GN_RGPRO WHERE NOM_EMPL = 'corrida anterior'") +
           Count("SELECT COUNT(*) FROM GN_LOGPR WHERE NUM_ERRO = -7");
  }

  // Presses start and, while the run lasts, opens the progress tab and presses "Actualizar"
  // now and then, noting what the tab shows; also tries a second start once.
  void RunWatching() {
    struct Watch {
      LiquidationRun* test;
      bool busy = false;
      std::chrono::steady_clock::time_point last{};
    } watch{this};
    uint64_t timer = 0;
    ASSERT_EQ(ZwAddTimer(
                  100,
                  [](void* user) {
                    auto& w = *static_cast<Watch*>(user);
                    ModuleHost& host = *w.test->host_;
                    if (w.busy || !host.Visible(u"TbsProgreso")) return;
                    if (std::chrono::steady_clock::now() - w.last < std::chrono::milliseconds(200)) return;
                    w.busy = true;
                    w.test->WhileRunning();
                    w.busy = false;
                    w.last = std::chrono::steady_clock::now();
                  },
                  &watch, &timer),
              ZW_OK);
    const auto cpuBefore = ThreadCpu();
    const auto wallBefore = std::chrono::steady_clock::now();
    started_ = wallBefore;
    startResult_ = host_->Click(u"BitBtnAcepta");
    wall_ = std::chrono::steady_clock::now() - wallBefore;
    cpu_ = ThreadCpu() - cpuBefore;
    ZwRemoveTimer(timer);
    gate_.reset();
  }

  void WhileRunning() {
    if (!secondStartTried_) {
      secondStartTried_ = true;
      startEnabledDuringRun_ = host_->Enabled(u"BitBtnAcepta");
      queryEnabledDuringRun_ = host_->Enabled(u"ZSDBQbe1");
      gridEnabledDuringRun_ = host_->Enabled(u"DBGFrm");
      secondClick_ = host_->Click(u"BitBtnAcepta");
      // Even reached through code, a second start leaves everything as it is.
      const size_t boxes = host_->boxes.size();
      const size_t errors = host_->errors.size();
      auto* start = vcl::FindControl(host_->Control(u"BitBtnAcepta"));
      try {
        start->OnClick(start);
      } catch (const rtl::EAbort&) {
        secondStartChangedNothing_ = host_->boxes.size() == boxes && host_->errors.size() == errors;
      }
    }
    ASSERT_EQ(host_->Click(u"TbsProgreso"), ZW_OK);
    ASSERT_EQ(host_->Click(u"BitBtnActualizar"), ZW_OK);
    snapshots_.push_back({Utf8(host_->Text(u"LblNomEmpl")), Utf8(host_->Text(u"LblEllapsed")),
                          Utf8(host_->Text(u"LblItemActual")), host_->Gauge(u"GgePorProc")});
    if (!gate_) return;
    const int shown = snapshots_.back().gauge.progress;
    if (shown == holds_[held_]) {
      if (++held_ < holds_.size())
        gate_->Let(holds_[held_] - shown);
      else
        gate_.reset();  // the rest goes without waiting
    } else if (std::chrono::steady_clock::now() - started_ > std::chrono::seconds(60)) {
      ADD_FAILURE() << "waited 60 s for the progress tab to show the run held at " << holds_[held_]
                    << "; it showed " << shown;
      gate_.reset();
    }
  }

  std::unique_ptr<test_support::SqliteTempFile> database_;
  std::optional<run_test::ServerProcess> server_;
  std::unique_ptr<ModuleHost> host_;
  std::optional<test_support::RunGate> gate_;
  std::vector<int> holds_;
  size_t held_ = 0;
  std::chrono::steady_clock::time_point started_{};

  int32_t startResult_ = 0;
  std::chrono::steady_clock::duration wall_{};
  std::chrono::microseconds cpu_{};
  std::vector<Snapshot> snapshots_;
  bool secondStartTried_ = false;
  int32_t secondClick_ = 0;
  bool secondStartChangedNothing_ = false;
  bool startEnabledDuringRun_ = true;
  bool queryEnabledDuringRun_ = true;
  bool gridEnabledDuringRun_ = true;
};

void ExpectBox(const ShownBox& box, const std::string& text, int32_t flags) {
  EXPECT_EQ(Utf8(box.text), text);
  EXPECT_EQ(Utf8(box.caption), "Liquidación Insignias");
  EXPECT_EQ(box.flags, flags);
}

// The demo's faulty employees make the run end with errors; it is held at a third and at two
// thirds while the progress tab is watched.
TEST_P(LiquidationRun, ALongRunWithErrorsShowsItsProgressAndOffersTheErrorReport) {
  constexpr int kEmployees = 3000;
  LoadDemo(kEmployees);
  SelectEmployees();
  const std::string total = std::to_string(kEmployees);
  ASSERT_EQ(Utf8(host_->Text(u"LblNroReg")), "Nro. Registros ( " + total + " )");
  LeaveRowsOfAnEarlierRun();
  // Overwritten here, so that only a reload of the list can bring the count back.
  ASSERT_EQ(host_->SetText(u"LblNroReg", u"sin recargar"), ZW_OK);

  HoldAt({kEmployees / 3, kEmployees * 2 / 3});
  RunWatching();

  EXPECT_EQ(startResult_, ZW_OK);
  EXPECT_TRUE(host_->errors.empty());
  ASSERT_EQ(host_->boxes.size(), 2u);
  ExpectBox(host_->boxes[0], kInfoMessage, vcl::MB_ICONINFORMATION | vcl::MB_OK);
  const std::regex closing(
      "Tiempo Total de Proceso: \\d+D:\\d+H:\\d+M:\\d+S\\.\rRegistros procesados: (\\d+) de " + total +
      "\rProceso Terminado con Errores\\. Ver Detalle\\.");
  std::smatch match;
  const std::string closingText = Utf8(host_->boxes[1].text);
  ASSERT_TRUE(std::regex_match(closingText, match, closing)) << closingText;
  EXPECT_EQ(match[1], total);
  EXPECT_EQ(Utf8(host_->boxes[1].caption), "Liquidación Insignias");
  EXPECT_EQ(host_->boxes[1].flags, vcl::MB_ICONERROR | vcl::MB_OK);

  // The end: the error report on offer, the progress tab gone, the selection back, the list
  // reloaded; the earlier run's rows went before this one wrote its own.
  EXPECT_TRUE(host_->Enabled(u"BitBtnErrores"));
  EXPECT_FALSE(host_->Visible(u"TbsProgreso"));
  EXPECT_TRUE(host_->Enabled(u"BitBtnAcepta"));
  EXPECT_TRUE(host_->Enabled(u"ZSDBQbe1"));
  EXPECT_TRUE(host_->Enabled(u"DBGFrm"));
  EXPECT_EQ(Utf8(host_->Text(u"LblNroReg")), "Nro. Registros ( " + total + " )");
  EXPECT_EQ(MarkedRows(), 0);
  EXPECT_GT(LogRows(), 0);
  EXPECT_EQ(host_->Click(u"BitBtnErrores"), ZW_OK);
  EXPECT_EQ(host_->previews, 1);
  EXPECT_TRUE(host_->errors.empty());

  // While it ran: a second start was refused and the selection was off.
  ASSERT_TRUE(secondStartTried_) << "the run ended before the progress tab could be watched";
  EXPECT_EQ(secondClick_, ZW_E_NOT_ACCESSIBLE);
  EXPECT_TRUE(secondStartChangedNothing_);
  EXPECT_FALSE(startEnabledDuringRun_);
  EXPECT_FALSE(queryEnabledDuringRun_);
  EXPECT_FALSE(gridEnabledDuringRun_);

  // The progress tab moved: employee, time, position and gauge, whose colour left pure green.
  // A press before the server's first registry step finds nothing to show yet.
  std::vector<Snapshot> moving;
  for (const Snapshot& shot : snapshots_)
    if (shot.gauge.progress > 0) moving.push_back(shot);
  ASSERT_GE(moving.size(), 2u) << snapshots_.size() << " presses";
  const std::regex employee(R"(\d+ \S.*)");
  const std::regex position("(\\d+) de " + total);
  const std::regex elapsed(R"(\d+D:\d+H:\d+M:\d+S\.)");
  int lastProgress = 0;
  bool colourChanged = false;
  for (const Snapshot& shot : moving) {
    EXPECT_TRUE(std::regex_match(shot.employee, employee)) << shot.employee;
    EXPECT_TRUE(std::regex_match(shot.elapsed, elapsed)) << shot.elapsed;
    std::smatch at;
    ASSERT_TRUE(std::regex_match(shot.position, at, position)) << shot.position;
    EXPECT_EQ(std::stoi(at[1]), shot.gauge.progress);
    EXPECT_EQ(shot.gauge.max_value, kEmployees);
    EXPECT_GE(shot.gauge.progress, lastProgress);
    lastProgress = shot.gauge.progress;
    colourChanged = colourChanged || shot.gauge.fore_color != kPureGreen;
  }
  EXPECT_GT(moving.back().gauge.progress, moving.front().gauge.progress);
  EXPECT_TRUE(colourChanged);

  // The wait sleeps: the UI thread used a small share of the run's time (polls included).
  const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(wall_);
  EXPECT_LT(cpu_.count(), wall.count() / 5) << "cpu " << cpu_.count() << " us of " << wall.count() << " us";
}

TEST_P(LiquidationRun, ARunWithoutErrorsEndsWithTheSuccessMessage) {
  LoadDemo(1);
  SelectEmployees();
  RunWatching();

  EXPECT_EQ(startResult_, ZW_OK);
  EXPECT_TRUE(host_->errors.empty());
  ASSERT_EQ(host_->boxes.size(), 2u);
  ExpectBox(host_->boxes[0], kInfoMessage, vcl::MB_ICONINFORMATION | vcl::MB_OK);
  const std::regex closing(
      "Tiempo Total de Procesamiento: \\d+D:\\d+H:\\d+M:\\d+S\\.\rRegistros procesados: 1 de 1\r"
      "Proceso Terminado Exitosamente\\.");
  const std::string closingText = Utf8(host_->boxes[1].text);
  EXPECT_TRUE(std::regex_match(closingText, closing)) << closingText;
  EXPECT_EQ(host_->boxes[1].flags, vcl::MB_ICONINFORMATION | vcl::MB_OK);
  EXPECT_FALSE(host_->Enabled(u"BitBtnErrores"));
  EXPECT_EQ(LogRows(), 0);
  EXPECT_GT(RegistryRows(), 0);
}

// The run's record carries the option, the chosen period's position, its range and the goal:
// the server scores every employee with that period and writes its range. The semester chosen
// is today's, where the demo's awards of this month fall.
TEST_P(LiquidationRun, ARunForAnEvaluationPeriodUsesThatPeriodsScoresAndRange) {
  rtl::Word year = 0, month = 0, day = 0;
  rtl::DecodeDate(rtl::Date(), year, month, day);
  const int semester = month <= 6 ? 1 : 2;
  LoadDemo(6);
  ASSERT_EQ(host_->Leave(u"edtFecInic"), ZW_OK);
  ASSERT_EQ(host_->Click(u"ChkEvalDes"), ZW_OK);
  ASSERT_EQ(ZwSetItemIndex(host_->Control(u"CmbSemestre"), semester - 1), ZW_OK);
  ASSERT_EQ(host_->Click(u"ZSDBQbe1"), ZW_OK);
  ASSERT_TRUE(host_->errors.empty());
  RunWatching();
  ASSERT_EQ(host_->boxes.size(), 2u);
  EXPECT_TRUE(host_->errors.empty());

  const std::string run = " WHERE L.COD_EMPR = 1 AND L.RMT_IPRO = " + std::to_string(framework::gInSessionID);
  const std::int64_t results = Count("SELECT COUNT(*) FROM BP_LIQIN L" + run);
  EXPECT_GT(results, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM BP_LIQIN L JOIN ED_EVALU E ON E.COD_EMPR = L.COD_EMPR AND "
                  "E.COD_EMPL = L.COD_EMPL AND E.PER_IODO = " +
                  std::to_string(semester) + run + " AND L.PUN_EVAL = E.PUN_EVAL"),
            results);
  const std::string from = std::to_string(year) + (semester == 1 ? "-01-01" : "-07-01");
  const std::string to = std::to_string(year) + (semester == 1 ? "-06-30" : "-12-31");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM BP_LIQIN L" + run + " AND date(L.FEC_INIC) = '" + from +
                  "' AND date(L.FEC_FINA) = '" + to + "'"),
            results);
}

TEST_P(LiquidationRun, AWorkerWhoseLoginIsRefusedEndsTheRunAsAFailure) {
  LoadDemo(5);
  SelectEmployees();
  LeaveRowsOfAnEarlierRun();
  // The worker logs in with the session's password on its own connection.
  framework::gStPassUsua = u"otra-clave";
  RunWatching();

  EXPECT_EQ(startResult_, ZW_E_HANDLER);
  ASSERT_EQ(host_->boxes.size(), 1u) << "no closing message after a failed worker";
  ExpectBox(host_->boxes[0], kInfoMessage, vcl::MB_ICONINFORMATION | vcl::MB_OK);
  ASSERT_EQ(host_->errors.size(), 1u);
  EXPECT_EQ(Utf8(host_->errors[0].message)
                .rfind("Error en la ejecución del hilo Cálculo de Variables: Error al iniciar sesión: ", 0),
            0u)
      << Utf8(host_->errors[0].message);
  // The earlier run's rows went, and this one logged nothing: no report to offer.
  EXPECT_EQ(MarkedRows(), 0);
  EXPECT_FALSE(host_->Enabled(u"BitBtnErrores"));
  EXPECT_FALSE(host_->Visible(u"TbsProgreso"));
  EXPECT_TRUE(host_->Enabled(u"BitBtnAcepta"));
  EXPECT_EQ(Utf8(host_->Text(u"LblNroReg")), "Nro. Registros ( 5 )");
}

TEST_P(LiquidationRun, AStartWithoutEmployeesOnlySaysSo) {
  LoadDemo(5);
  LeaveRowsOfAnEarlierRun();
  EXPECT_EQ(host_->Click(u"BitBtnAcepta"), ZW_ABORTED);
  ASSERT_EQ(host_->boxes.size(), 1u);
  EXPECT_EQ(Utf8(host_->boxes[0].text), "No hay registros para generar el proceso.");
  EXPECT_EQ(Utf8(host_->boxes[0].caption), Utf8(kTitle));
  EXPECT_EQ(host_->boxes[0].flags, vcl::MB_ICONERROR | vcl::MB_OK);
  EXPECT_EQ(MarkedRows(), 3);
  EXPECT_TRUE(host_->Enabled(u"BitBtnAcepta"));
}

INSTANTIATE_TEST_SUITE_P(Protocols, LiquidationRun, ::testing::Values(Protocol::Local, Protocol::Dcom),
                         [](const auto& info) { return info.param == Protocol::Local ? "Local" : "Dcom"; });

}  // namespace
