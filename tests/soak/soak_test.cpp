// Long use of the module in one process, as a host that stays up all day uses it: 50 liquidation
// runs in one loaded module, and 20 cycles of dlopen, load, one short run, unload and dlclose,
// against insignias-server on an SQLite demo company. This process's and the server's resident
// memory and open descriptors are sampled after every run or cycle; after a warm-up, growth that
// is a leak rather than noise fails the test. The figures are printed and written beside this
// suite in the build tree (soak-runs.txt, soak-cycles.txt).
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "footprint.h"
#include "growth.h"
#include "host/form_window.h"
#include "host/module_library.h"
#include "platform/rtl/utf.h"
#include "recording_presenter.h"
#include "run/server_process.h"
#include "server/demo/demo_data.h"
#include "support/server_test_database.h"
#include "support/sqlite_temp_file.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

#ifdef SOAK_SANITIZED
// A sanitizer's allocator keeps freed blocks in quarantine and adds shadow memory: resident
// memory then grows without any leak.
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif

constexpr int kEmployees = 300;  // the demo's faulty ones among them: every run ends with errors
constexpr char kPassword[] = "clave-soak";
constexpr char kServerName[] = "insignias-server";

// Descriptors a process may open once, late and for good (a cache, a lazily opened file):
// anything beyond this over the measured steps is a leak.
constexpr int kDescriptorAllowance = 2;

struct MemoryBound {
  double perStepKiB;  // slope over the measured steps
  double totalKiB;    // growth from the first measured step to the last
};

// This process holds the module, the platform and the framework: its memory must stay flat.
constexpr MemoryBound kModuleBound{64, 2048};
// The server's heap lives in few malloc arenas (server/allocator.h); its resident size still creeps up
// by some 70 KiB a run over the first hundred runs while the heap in use stays flat (measured with
// heaptrack: about 0.9 MiB throughout), so this is fragmentation. A connection, statement or
// packet leaked per run is well above it.
constexpr MemoryBound kServerBound{256, 16384};

// What one phase measured of one process.
struct Series {
  std::string process;
  MemoryBound bound;
  std::vector<soak::Footprint> samples;  // one per step, from the first
};

class SoakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = std::make_unique<test_support::SqliteTempFile>();
    {
      auto db = database_->open();
      server::CreateDemo(*db, kEmployees, kPassword);
      // Every load and every run logs in: the cheapest hash keeps a step short.
      auto cheap = db->prepare("UPDATE GN_USUAR SET PAS_HASH = :H WHERE COD_USUA = 'demo'");
      cheap->bind("H", dac::DataType::String,
                  dac::Value::text(test_support::CheapPasswordHash(rtl::FromUtf8(kPassword))));
      cheap->step();
    }
    // The server bounds its allocator's arenas itself: its resident memory follows its heap.
    server_.emplace(database_->path().string());
    serverPid_ = soak::ChildProcess(kServerName);
    ASSERT_GT(serverPid_, 0) << "the server's process is not a child of this one";
    reports_ = fs::temp_directory_path() / ("insignias-soak-" + std::to_string(getpid()));
    presenter_.emplace(reports_);
  }
  void TearDown() override {
    if (HasFailure() && presenter_)
      for (const auto& error : presenter_->errors) std::cerr << "error shown: " << error << "\n";
    presenter_.reset();
    server_.reset();
    std::error_code ignored;
    fs::remove_all(reports_, ignored);
  }

  host::Session Session() const {
    return {"DCOM", "DEMO", server_->address(), "demo", kPassword, std::to_string(server::kDemoCompany)};
  }

  // A run as the user makes it: the date, the employees of its month, start, the closing
  // message, then the error report (the demo's faulty rows always give errors).
  void OneRun(const host::FormWindow& form) {
    const size_t boxes = presenter_->boxes.size();
    const int reports = presenter_->reports;
    ASSERT_EQ(form.SetText(u"edtFecInic", form.Text(u"edtFecInic")), ZW_OK);
    ASSERT_EQ(form.Leave(u"edtFecInic"), ZW_OK);
    ASSERT_EQ(form.Click(u"ZSDBQbe1"), ZW_OK);
    const std::string total = std::to_string(kEmployees);
    ASSERT_EQ(form.Text(u"LblNroReg"), "Nro. Registros ( " + total + " )");
    ASSERT_EQ(form.Click(u"BitBtnAcepta"), ZW_OK);
    ASSERT_EQ(presenter_->boxes.size(), boxes + 2) << "the information and the closing message";
    ASSERT_THAT(presenter_->boxes.back(), HasSubstr("Registros procesados: " + total + " de " + total +
                                                    "\rProceso Terminado con Errores"));
    ASSERT_EQ(form.Click(u"BitBtnErrores"), ZW_OK);
    ASSERT_EQ(presenter_->reports, reports + 1);
    ASSERT_TRUE(presenter_->errors.empty()) << presenter_->errors.front();
  }

  // Runs `step` `steps` times, sampling this process and the server after each one.
  std::vector<Series> Measure(int steps, const std::function<void()>& step) {
    std::vector<Series> series{{"test process", kModuleBound, {}}, {kServerName, kServerBound, {}}};
    for (int i = 0; i < steps; ++i) {
      step();
      if (HasFatalFailure()) {
        ADD_FAILURE() << "step " << i + 1 << " of " << steps << " failed";
        break;
      }
      series[0].samples.push_back(soak::Measure());
      series[1].samples.push_back(soak::Measure(serverPid_));
    }
    return series;
  }

  // Prints the figures, writes them to `file` and checks the bounds over the steps after the first
  // `warmUp`.
  void Judge(const std::string& phase, const std::string& file, const std::vector<Series>& measured,
             int warmUp, const std::string& extra = {}) {
    std::ostringstream out;
    out << phase << ": " << measured[0].samples.size() << " steps, measured from step " << warmUp + 1
        << ", descriptors allowed +" << kDescriptorAllowance << "\n";
    if (!extra.empty()) out << extra << "\n";
    if (!kMemoryMeasurable)
      out << "SKIPPED the memory bound: built with a sanitizer, whose allocator makes resident memory "
             "grow without a leak (descriptors still checked)\n";
    for (const Series& s : measured) {
      ASSERT_GT(s.samples.size(), static_cast<size_t>(warmUp) + 1) << s.process;
      const soak::Footprint& first = s.samples[static_cast<size_t>(warmUp)];
      const soak::Footprint& last = s.samples.back();
      std::vector<double> rss;
      for (size_t i = static_cast<size_t>(warmUp); i < s.samples.size(); ++i)
        rss.push_back(static_cast<double>(s.samples[i].rssBytes) / 1024.0);
      const soak::Growth growth = soak::Fit(rss);
      out << "  " << s.process << ": RSS " << first.rssBytes / 1024 << " KiB -> " << last.rssBytes / 1024
          << " KiB (" << growth.total << " KiB, slope " << growth.perStep << " KiB/step; bounds "
          << s.bound.totalKiB << " KiB, " << s.bound.perStepKiB << " KiB/step); descriptors " << first.fds
          << " -> " << last.fds << "\n";
      out << "    RSS KiB by step:";
      for (const auto& sample : s.samples) out << " " << sample.rssBytes / 1024;
      out << "\n    descriptors by step:";
      for (const auto& sample : s.samples) out << " " << sample.fds;
      out << "\n";

      EXPECT_LE(last.fds - first.fds, kDescriptorAllowance) << s.process << " leaks descriptors";
      if (kMemoryMeasurable) {
        EXPECT_LT(growth.perStep, s.bound.perStepKiB) << s.process << " leaks memory at every step";
        EXPECT_LT(growth.total, s.bound.totalKiB) << s.process << " grew too much";
      }
    }
    std::cout << out.str();
    std::ofstream(fs::path(SOAK_FIGURES_DIR) / file) << out.str();
  }

  std::unique_ptr<test_support::SqliteTempFile> database_;
  std::optional<run_test::ServerProcess> server_;
  int serverPid_ = -1;
  fs::path reports_;
  std::optional<soak::RecordingPresenter> presenter_;
};

TEST_F(SoakTest, FiftyRunsInOneLoadedModuleKeepMemoryAndDescriptorsFlat) {
  host::ModuleLibrary module(CINSCALC_PATH);
  const ZwHwnd window = module.Load(Session());
  ASSERT_NE(window, 0u) << (presenter_->errors.empty() ? "" : presenter_->errors.front());
  const host::FormWindow form(window);

  const auto started = std::chrono::steady_clock::now();
  const auto measured = Measure(50, [&] { OneRun(form); });
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  Judge("50 runs in one loaded module", "soak-runs.txt", measured, 5,
        "  " + std::to_string(seconds) + " s in all");
}

TEST_F(SoakTest, TwentyLoadAndUnloadCyclesKeepMemoryAndDescriptorsFlat) {
  bool stayedResident = false;
  const auto started = std::chrono::steady_clock::now();
  const auto measured = Measure(20, [&] {
    {
      host::ModuleLibrary module(CINSCALC_PATH);
      const ZwHwnd window = module.Load(Session());
      ASSERT_NE(window, 0u) << (presenter_->errors.empty() ? "" : presenter_->errors.front());
      OneRun(host::FormWindow(window));
    }
    // Still mapped after its last dlclose: the loader would not unload it.
    if (void* handle = dlopen(CINSCALC_PATH, RTLD_NOW | RTLD_NOLOAD)) {
      stayedResident = true;
      dlclose(handle);
    }
  });
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  Judge("20 load/unload cycles", "soak-cycles.txt", measured, 3,
        "  " + std::to_string(seconds) + " s in all; the module " +
            (stayedResident ? "stayed mapped after dlclose" : "was unmapped by every dlclose"));
}

}  // namespace
