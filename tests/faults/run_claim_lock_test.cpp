// The SQLite claim of a run and its lock file: a live run keeps its claim however long it is
// silent, and the lock file a dead run left behind frees its claim at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fault_fixture.h"
#include "platform/dac/iso_datetime.h"
#include "platform/rtl/datetime.h"
#include "server/liquidation/run_claim.h"

namespace faults {
namespace {

namespace fs = std::filesystem;
using server::liquidation::RunClaim;

server::RunInput Run77() {
  server::RunInput run;
  run.company = 1;
  run.session_id = 77;
  run.user = u"demo";
  return run;
}

class ClaimLock : public ::testing::Test {
 protected:
  fs::path LockFile() const { return store_.target() + "-liq-1-77.lock"; }
  // The run's row as a run leaves it, its last sign of life `seconds` ago.
  void RowSilentFor(double seconds) const {
    const std::string at = dac::FormatIsoTimestamp(rtl::Now() - seconds / 86400.0);
    store_.Open()->execute(
        "INSERT INTO BP_EJLIQ (COD_EMPR, RMT_IPRO, COD_USUA, EST_EJEC, NUM_TOTA, NUM_PROC, NUM_ERRO, "
        "FEC_INIC, "
        "FEC_VIVO) VALUES (1, 77, 'otro', 'P', 40, 12, 0, '" +
        at + "', '" + at + "') ON CONFLICT (COD_EMPR, RMT_IPRO) DO UPDATE SET EST_EJEC = 'P', FEC_VIVO = '" +
        at + "'");
  }

  DemoStore store_{Store::Sqlite, 1};
};

TEST_F(ClaimLock, ALiveRunKeepsItsClaimHoweverLongItsRowIsSilent) {
  auto running = store_.Open();
  auto claim = RunClaim::TryClaim(*running, Run77());
  ASSERT_NE(claim, nullptr);
  EXPECT_TRUE(fs::exists(LockFile()));
  RowSilentFor(RunClaim::kAbandonedAfterSeconds + 60);

  auto other = store_.Open();
  EXPECT_EQ(RunClaim::TryClaim(*other, Run77()), nullptr);

  claim->End(40, 40, 0);
  claim->Release();
  claim.reset();
  EXPECT_FALSE(fs::exists(LockFile()));
  EXPECT_NE(RunClaim::TryClaim(*other, Run77()), nullptr);
}

TEST_F(ClaimLock, TheLockFileOfADeadRunFreesItsClaimAtOnce) {
  // What a killed server leaves: its row fresh and under way, its lock file unlocked.
  RowSilentFor(1);
  std::ofstream(LockFile()).put('\0');
  auto next = store_.Open();
  auto claim = RunClaim::TryClaim(*next, Run77());
  ASSERT_NE(claim, nullptr);
  claim->End(1, 1, 0);
  claim->Release();
  EXPECT_FALSE(fs::exists(LockFile()));
  EXPECT_EQ(store_.Count("SELECT COUNT(*) FROM BP_EJLIQ WHERE EST_EJEC = 'T' AND COD_USUA = 'demo'"), 1);
}

}  // namespace
}  // namespace faults
