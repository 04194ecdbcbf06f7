// The soak's measures: a leak they cannot see would let the soak pass on a leaking module.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "footprint.h"
#include "growth.h"

namespace {

TEST(Footprint, SeesADescriptorOpenedAndClosed) {
  const int before = soak::Measure().fds;
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The count must move by exactly one, which also shows that measuring leaves no descriptor of
  // its own behind.
  EXPECT_EQ(soak::Measure().fds, before + 1);
  close(fd);
  EXPECT_EQ(soak::Measure().fds, before);
}

TEST(Footprint, SeesMemoryTouchedAndTheSameFiguresThroughThePid) {
  constexpr std::size_t kBytes = 32u << 20;
  const auto before = soak::Measure().rssBytes;
  auto block = std::make_unique<char[]>(kBytes);
  // Writing to the whole block makes its pages resident; memory merely reserved would not show in
  // the figure.
  std::memset(block.get(), 1, kBytes);
  const auto after = soak::Measure();
  // The bound is 90 % of 32 MiB, about 30.2 million bytes, which leaves room for other memory
  // being released meanwhile.
  EXPECT_GE(after.rssBytes - before, static_cast<std::int64_t>(kBytes * 9 / 10));
  // The two readings are taken at different moments, so they may differ by up to 1 MiB.
  EXPECT_NEAR(static_cast<double>(soak::Measure(getpid()).rssBytes), static_cast<double>(after.rssBytes),
              1 << 20);
  // Reading the block after measuring keeps it in use, so the writes cannot be dropped as
  // unneeded.
  EXPECT_NE(block[kBytes - 1], 0);
}

TEST(Footprint, FindsALiveChildByNameOnly) {
  EXPECT_EQ(soak::ChildProcess("no-such-child"), -1);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The child's name is "sleep" once exec has happened.
  int found = -1;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       found != child && std::chrono::steady_clock::now() < until;) {
    found = soak::ChildProcess("sleep");
    if (found != child) usleep(20000);
  }
  EXPECT_EQ(found, child) << "waited for the child to be found by its name";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(soak::ChildProcess("sleep"), -1) << "a reaped child is gone";
}

struct FitCase {
  const char* name;
  std::vector<double> samples;
  double perStep;
  double total;
};

class GrowthFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(GrowthFit, GivesTheSlopeAndTheGrowth) {
  const auto& c = GetParam();
  const soak::Growth g = soak::Fit(c.samples);
  EXPECT_NEAR(g.perStep, c.perStep, 1e-9);
  EXPECT_NEAR(g.total, c.total, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Series, GrowthFit,
    ::testing::Values(FitCase{"flat", {100, 100, 100, 100}, 0, 0},
                      FitCase{"steady_leak", {100, 164, 228, 292, 356}, 64, 256},
                      // A jump at the start (a cache filled once) still tilts the line: hence the warm-up.
                      FitCase{"early_jump", {100, 900, 900, 900, 900, 900, 900, 900}, 800.0 / 12, 800},
                      FitCase{"shrinking", {300, 200, 100}, -100, -200}, FitCase{"one_sample", {5}, 0, 0},
                      FitCase{"none", {}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
