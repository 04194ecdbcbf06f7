// The host's progress line: what stays as the terminal narrows, and the pace it estimates.
#include <gtest/gtest.h>

#include <sstream>

#include "host/progress_rate.h"
#include "host/progress_view.h"

namespace {

using host::LinePart;

size_t Characters(const std::string& text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

TEST(ProgressLine, TheNameGoesFirstThenTheOthersByRankAndNothingReachesTheLastColumn) {
  const std::vector<LinePart> parts{
      {"[#####.....]", 4}, {"1500 de 5000", 0}, {"30%", 0}, {"12s", 3}, {"1020 María José Ñúñez Peña", 5},
      {"125.0/s", 2},      {"faltan 28s", 1}};
  struct Case {
    int columns;
    std::string line;
  };
  const Case cases[] = {
      {120, "[#####.....]  1500 de 5000  30%  12s  1020 María José Ñúñez Peña  125.0/s  faltan 28s"},
      {80, "[#####.....]  1500 de 5000  30%  12s  125.0/s  faltan 28s"},
      {58, "[#####.....]  1500 de 5000  30%  12s  125.0/s  faltan 28s"},
      {57, "1500 de 5000  30%  12s  125.0/s  faltan 28s"},
      {40, "1500 de 5000  30%  125.0/s  faltan 28s"},
      {38, "1500 de 5000  30%  faltan 28s"},
      {20, "1500 de 5000  30%"},
      {10, "1500 de 5"},
  };
  for (const Case& c : cases) {
    const std::string line = host::FitLine(parts, c.columns);
    EXPECT_EQ(line, c.line) << c.columns;
    EXPECT_LT(Characters(line), static_cast<size_t>(c.columns)) << c.columns;
  }
}

TEST(ProgressLine, ATerminalGetsOneLineRedrawnInPlaceAndClearedAtTheEnd) {
  std::ostringstream out;
  host::ProgressView view(out, [] { return 80; });
  const auto start = host::ProgressView::Clock::now();
  host::RunReading reading{true, 5000, 0, std::string(90, 'x'), start};
  for (int processed : {1000, 2500, 5000}) {
    reading.processed = processed;
    view.Show(reading, start, start + std::chrono::seconds(processed / 1000));
  }
  view.Finish();
  const std::string text = out.str();
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_EQ(text.find(std::string(90, 'x')), std::string::npos) << "the name does not fit in 80 columns";
  EXPECT_NE(text.find("5000 de 5000  100%"), std::string::npos) << text;
  // Each frame starts by clearing its line, and so does the end.
  EXPECT_EQ(text.substr(text.size() - 5), "\r\x1b[2K");
  size_t frames = 0;
  for (size_t at = text.find("\r\x1b[2K"); at != std::string::npos; at = text.find("\r\x1b[2K", at + 1))
    ++frames;
  EXPECT_EQ(frames, 4u);
  for (size_t at = 0; (at = text.find("\r\x1b[2K", at)) != std::string::npos;) {
    const size_t next = text.find("\r\x1b[2K", at + 1);
    const std::string frame =
        text.substr(at + 5, next == std::string::npos ? std::string::npos : next - at - 5);
    EXPECT_LT(Characters(frame), 80u) << frame;
    at += 1;
  }
}

TEST(ProgressRate, MeasuresFromTheFirstReadingThatMovedAndSaysNothingBefore) {
  host::ProgressRate rate;
  const auto t0 = host::ProgressRate::Clock::now();
  rate.Add(0, 1000, t0);
  rate.Add(100, 1000, t0 + std::chrono::seconds(1));
  EXPECT_FALSE(rate.PerSecond());
  rate.Add(300, 1000, t0 + std::chrono::seconds(3));
  ASSERT_TRUE(rate.PerSecond());
  EXPECT_DOUBLE_EQ(*rate.PerSecond(), 100.0);
  EXPECT_DOUBLE_EQ(*rate.SecondsLeft(), 7.0);
  EXPECT_EQ(host::FormatSeconds(3725), "1h 02m 05s");
  EXPECT_EQ(host::FormatSeconds(125), "2m 05s");
  EXPECT_EQ(host::PercentDone(1, 3), 33);
  EXPECT_EQ(host::PercentDone(5, 0), 0);
}

}  // namespace
