// The SQLite file locked by another writer while the user runs the liquidation through the
// LOCAL protocol (the server object in this process): the busy timeout of 5 s applies, then a
// clear error; once the other writer lets go, the next run works.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fault_fixture.h"
#include "framework/Ugnproce.h"
#include "platform/rtl/utf.h"

namespace faults {
namespace {

// Another program's connection holding the database's write lock, let go of by a timer of the
// UI thread's loop (the run waits inside that loop) or at the end.
class OtherWriter {
 public:
  explicit OtherWriter(const DemoStore& store) : db_(store.Open()) {}
  ~OtherWriter() {
    if (timer_ != 0) ZwRemoveTimer(timer_);
    Release();
  }
  // Called from the loop's callbacks: a failure is the test's, and stays on this side.
  void Lock() noexcept {
    try {
      db_->begin(dac::TxMode::Immediate);
      db_->execute("UPDATE GN_PROGR SET NOM_PROG = NOM_PROG");
      locked_ = true;
    } catch (const std::exception& error) {
      ADD_FAILURE() << "the other writer could not lock: " << error.what();
    }
  }
  // Lets go `after_ms` later, from the message loop.
  void ReleaseAfter(uint32_t after_ms) {
    ASSERT_EQ(ZwAddTimer(
                  after_ms,
                  [](void* self) {
                    auto& writer = *static_cast<OtherWriter*>(self);
                    ZwRemoveTimer(writer.timer_);
                    writer.timer_ = 0;
                    writer.Release();
                  },
                  this, &timer_),
              ZW_OK);
  }
  void Release() {
    if (!locked_) return;
    locked_ = false;
    db_->rollback();
  }
  bool locked() const { return locked_; }

 private:
  std::unique_ptr<dac::Connection> db_;
  bool locked_ = false;
  uint64_t timer_ = 0;
};

struct LockCase {
  const char* name;
  bool during_run;  // taken as the worker starts, else before the start; held until the run has failed
};

class LockedSqlite : public ::testing::TestWithParam<LockCase> {};

TEST_P(LockedSqlite, TheRunWaitsItsBusyTimeoutThenFailsClearlyAndRunsOnceTheWriterLetsGo) {
  constexpr int kEmployees = 200;
  DemoStore store(Store::Sqlite, kEmployees);
  OpenedModule module;
  ModuleUser user(module, LocalSession(store));
  ASSERT_TRUE(user.loaded());
  user.SelectEmployees();
  const rtl::Integer session = framework::gInSessionID;

  OtherWriter writer(store);
  if (GetParam().during_run) {
    // The information box comes once the worker runs: it is about to log in and claim the run.
    user.host().onBox = [&](const run_test::ShownBox&) {
      if (writer.locked() || user.host().boxes.size() != 1) return;
      writer.Lock();
      // Long after the busy timeout: only a run that waited without end would get the lock.
      writer.ReleaseAfter(60000);
    };
  } else {
    writer.Lock();
  }
  const RunEnd locked = user.Start();
  user.host().onBox = nullptr;

  EXPECT_NE(locked.status, ZW_OK);
  EXPECT_EQ(locked.Closing(), nullptr) << locked.Shown();
  ASSERT_FALSE(locked.errors.empty()) << locked.Shown();
  const std::string message = rtl::ToUtf8(locked.errors.back().message);
  EXPECT_NE(message.find("still locked after waiting 5000 ms"), std::string::npos) << locked.Shown();
  writer.Release();
  // Nothing was written: no result; the worker, when it started, claimed nothing.
  EXPECT_EQ(store.Count("SELECT COUNT(*) FROM BP_LIQIN"), 0);
  EXPECT_EQ(store.Count("SELECT COUNT(*) FROM BP_EJLIQ WHERE EST_EJEC = 'P'"), 0);

  // The writer gone, the same loaded module runs to the end.
  user.SelectEmployees();
  ExpectCompleted(user.Start(), kEmployees);
  EXPECT_EQ(ExpectNothingLost(store, session), kEmployees - 2);
}

INSTANTIATE_TEST_SUITE_P(Moments, LockedSqlite,
                         ::testing::Values(LockCase{"BeforeTheStart", false},
                                           LockCase{"AsTheWorkerStarts", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
