// A request's departure: what its handler asked runs once when the client leaves, at once for
// a handler that asks after it left, and never once the handler's watch is gone.
#include "server/http/departure.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using server::http::Departure;

TEST(Departure, TellsEachWatchOnceAndNoneThatEnded) {
  auto departure = std::make_shared<Departure>();
  int told = 0, ended = 0;
  auto watch = Departure::OnLeave(departure, [&] { ++told; });
  {
    auto gone = Departure::OnLeave(departure, [&] { ++ended; });
  }
  EXPECT_FALSE(departure->left());
  departure->Leave();
  departure->Leave();
  EXPECT_TRUE(departure->left());
  EXPECT_EQ(told, 1);
  EXPECT_EQ(ended, 0);
  // Asked after the client left: told at once.
  int late = 0;
  auto after = Departure::OnLeave(departure, [&] { ++late; });
  EXPECT_EQ(late, 1);
  // No departure (a caller in the same process): nothing is ever told.
  auto none = Departure::OnLeave(nullptr, [&] { ++late; });
  EXPECT_EQ(late, 1);
}

}  // namespace
