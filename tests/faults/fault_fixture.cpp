#include "fault_fixture.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>

#include "framework/Ugnproce.h"
#include "platform/rtl/utf.h"
#include "server/demo/demo_data.h"
#include "support/run_gate.h"

namespace faults {
namespace {

using Clock = std::chrono::steady_clock;

// Only a hang makes a held run wait this long for its gauge.
constexpr std::chrono::seconds kHeldLimit(60);

std::string Utf8(const rtl::String& text) { return rtl::ToUtf8(text); }

}  // namespace

// Exactly one of the two optionals is filled, and the other methods choose their database by it.
// It must be filled before Open is called for the demo data.
DemoStore::DemoStore(Store store, int employees) : employees_(employees) {
  if (store == Store::Postgres)
    pg_.emplace();
  else
    sqlite_.emplace();
  server::CreateDemo(*Open(), employees, kPassword);
}

std::string DemoStore::target() const {
  if (sqlite_) return sqlite_->path().string();
  const auto& cluster = test_support::PgCluster::instance();
  return "postgresql://postgres@127.0.0.1:" + std::to_string(cluster.port()) + "/" + pg_->name();
}

// Makes a new connection at each call, so callers share no transaction with one another or with
// the run.
std::unique_ptr<dac::Connection> DemoStore::Open() const { return sqlite_ ? sqlite_->open() : pg_->open(); }

// The query must return at least one row with an integer first column; an aggregate without GROUP
// BY does so even when nothing matches.
std::int64_t DemoStore::Count(const std::string& sql) const {
  auto statement = Open()->prepare(sql);
  EXPECT_EQ(statement->step(), dac::StepResult::Row) << sql;
  return statement->value(0).as_integer();
}

OpenedModule::OpenedModule() : handle_(dlopen(CINSCALC_PATH, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) ADD_FAILURE() << dlerror();
}

OpenedModule::~OpenedModule() { Close(); }

// The handle is cleared before dlclose, so the destructor does not close it a second time. With
// nothing open the answer is true.
bool OpenedModule::Close() {
  if (handle_ == nullptr) return true;
  void* handle = handle_;
  handle_ = nullptr;
  return dlclose(handle) == 0;
}

void OpenedModule::CallUnload() const {
  auto unload = reinterpret_cast<void (*)()>(dlsym(handle_, "ZOpUnLoadDll"));
  ASSERT_NE(unload, nullptr);
  unload();
}

// Returns the form's window, or 0 when the export is missing or the load fails. The strings belong
// to the session and outlive the call.
ZwHwnd OpenedModule::CallLoad(const run_test::Session& s) const {
  using Load = uint32_t (*)(int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                            const char16_t*, const char16_t*, const char16_t*, const char16_t*);
  auto load = reinterpret_cast<Load>(dlsym(handle_, "ZOpLoadDllW"));
  if (load == nullptr) {
    ADD_FAILURE() << "no ZOpLoadDllW";
    return 0;
  }
  return load(0, s.protocol.c_str(), u"DEMO", s.server.c_str(), s.user.c_str(), s.password.c_str(),
              s.company.c_str(), u"", u"3.1;22/12/2026");
}

bool ModuleMapped() {
  // RTLD_NOLOAD gives a handle only if the library is already loaded, but that handle adds a
  // reference. Without the dlclose the check itself would keep the module mapped.
  void* handle = dlopen(CINSCALC_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// Both caption and text must match. The pointer leads into boxes, so it is valid only while this
// RunEnd lives and the vector is unchanged.
const run_test::ShownBox* RunEnd::Closing() const {
  for (const auto& box : boxes)
    if (Utf8(box.caption) == kClosingCaption && Utf8(box.text).find("Proceso Terminado") != std::string::npos)
      return &box;
  return nullptr;
}

std::string RunEnd::Shown() const {
  std::string text;
  for (const auto& box : boxes) text += "box: " + Utf8(box.text) + "\n";
  for (const auto& error : errors) text += "error: " + Utf8(error.message) + "\n";
  return text;
}

ModuleUser::ModuleUser(const OpenedModule& module, const run_test::Session& session)
    : host_(module.handle()) {
  host_.Load(session);
}

std::string ModuleUser::SelectEmployees() {
  EXPECT_EQ(host_.Leave(u"edtFecInic"), ZW_OK);
  EXPECT_EQ(host_.Click(u"ZSDBQbe1"), ZW_OK);
  return Utf8(host_.Text(u"LblNroReg"));
}

RunEnd ModuleUser::Start(std::function<void()> fault, int held_at) {
  struct Watch {
    run_test::ModuleHost& host;
    std::function<void()>& fault;
    int held_at;
    RunEnd& end;
    std::optional<test_support::RunGate>& gate;
    bool busy = false;
    Clock::time_point last{};
    Clock::time_point started = Clock::now();
  };
  RunEnd end;
  const size_t boxes = host_.boxes.size();
  const size_t errors = host_.errors.size();
  // Made before the start: the run looks for it as it begins.
  std::optional<test_support::RunGate> gate;
  if (fault) {
    gate.emplace();
    gate->Let(held_at);
  }
  Watch watch{host_, fault, held_at, end, gate};
  uint64_t timer = 0;
  EXPECT_EQ(ZwAddTimer(
                100,
                [](void* user) {
                  auto& w = *static_cast<Watch*>(user);
                  if (w.gate && !w.end.fault_injected && Clock::now() - w.started > kHeldLimit) {
                    ADD_FAILURE() << "waited " << kHeldLimit.count()
                                  << " s for the gauge to show the run held at " << w.held_at
                                  << "; it showed " << w.end.progress_seen;
                    w.gate->Open();
                    w.gate.reset();
                  }
                  if (w.busy || w.end.fault_injected || !w.host.Visible(u"TbsProgreso")) return;
                  if (Clock::now() - w.last < std::chrono::milliseconds(300)) return;
                  w.busy = true;
                  // The user looks at the progress until the fault; then only waits.
                  w.host.Click(u"TbsProgreso");
                  w.host.Click(u"BitBtnActualizar");
                  const int progress = w.host.Gauge(u"GgePorProc").progress;
                  w.end.progress_seen = std::max(w.end.progress_seen, progress);
                  if (w.gate && progress >= w.held_at) {
                    w.end.fault_injected = true;
                    // Inside the loop's C callback: nothing may unwind out of it.
                    try {
                      w.fault();
                    } catch (const std::exception& error) {
                      ADD_FAILURE() << "the fault could not be injected: " << error.what();
                    }
                    w.gate->Open();
                  }
                  w.busy = false;
                  w.last = Clock::now();
                },
                &watch, &timer),
            ZW_OK);
  end.status = host_.Click(u"BitBtnAcepta");
  ZwRemoveTimer(timer);
  gate.reset();
  end.boxes.assign(host_.boxes.begin() + static_cast<std::ptrdiff_t>(boxes), host_.boxes.end());
  end.errors.assign(host_.errors.begin() + static_cast<std::ptrdiff_t>(errors), host_.errors.end());
  return end;
}

run_test::Session LocalSession(const DemoStore& store) {
  run_test::Session session;
  session.protocol = u"LOCAL";
  session.server = rtl::FromUtf8(store.target());
  session.password = rtl::FromUtf8(kPassword);
  return session;
}

run_test::Session DcomSession(const std::string& server) {
  run_test::Session session;
  session.protocol = u"DCOM";
  session.server = rtl::FromUtf8(server);
  session.password = rtl::FromUtf8(kPassword);
  return session;
}

// With 500 counted as done, 498 to 500 results are accepted; with 1, the range is 0 to 1.
std::int64_t ExpectNothingLost(const DemoStore& store, rtl::Integer session) {
  const std::string id = std::to_string(session);
  const std::string run = " WHERE COD_EMPR = 1 AND RMT_IPRO = " + id;
  EXPECT_EQ(store.Count("SELECT COUNT(*) FROM GN_RGPRO" + run), 1);
  const std::int64_t done = store.Count("SELECT COALESCE(MAX(NRO_REGI), 0) FROM GN_RGPRO" + run);
  const std::int64_t results = store.Count("SELECT COUNT(*) FROM BP_LIQIN" + run);
  // The registry counts a group of employees as done in the commit of their results: all of
  // them have their result but the two that fail on purpose, and the last one counted is in.
  EXPECT_LE(results, done);
  EXPECT_GE(results, done - std::min<std::int64_t>(done, 2)) << done << " counted as done";
  const std::int64_t last =
      store.Count("SELECT CAST(COALESCE(MAX(COD_EMPL), 0) AS INTEGER) FROM GN_RGPRO" + run);
  // 1003 and 1004 are the employees that fail on purpose, so having no result is right for them.
  if (done > 0 && last != 1003 && last != 1004) {
    EXPECT_EQ(store.Count("SELECT COUNT(*) FROM BP_LIQIN" + run + " AND COD_EMPL = " + std::to_string(last)),
              1)
        << "the last employee counted as done, " << last << ", has no result";
  }
  const std::string log = " WHERE COD_EMPR = 1 AND RMT_LOGP = " + id;
  EXPECT_EQ(store.Count("SELECT COUNT(*) FROM GN_LOGPR" + log), 1);
  // The difference is 0 only if no error text repeats; a null text would also raise it, since
  // DISTINCT counts skip nulls.
  EXPECT_EQ(store.Count("SELECT COUNT(*) - COUNT(DISTINCT TXT_ERRO) FROM GN_DLOGE" + log), 0);
  return results;
}

void ExpectCompleted(const RunEnd& end, int total) {
  EXPECT_EQ(end.status, ZW_OK) << end.Shown();
  EXPECT_TRUE(end.errors.empty()) << end.Shown();
  const run_test::ShownBox* closing = end.Closing();
  // Fatal, because the text is read through this pointer next. For a total of 5 it must contain
  // "Registros procesados: 5 de 5".
  ASSERT_NE(closing, nullptr) << end.Shown();
  const std::string counted =
      "Registros procesados: " + std::to_string(total) + " de " + std::to_string(total);
  EXPECT_NE(Utf8(closing->text).find(counted), std::string::npos) << Utf8(closing->text);
}

}  // namespace faults
