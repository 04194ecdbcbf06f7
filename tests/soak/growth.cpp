/*
 * Fits a least-squares line in two passes, first the means and then the deviations from them.
 * Having at least two samples keeps sxx above zero for the final division.
 */
#include "growth.h"

namespace soak {

Growth Fit(std::span<const double> samples) {
  const auto n = static_cast<double>(samples.size());
  if (samples.size() < 2) return {};
  double meanX = 0, meanY = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    meanX += static_cast<double>(i);
    meanY += samples[i];
  }
  meanX /= n;
  meanY /= n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double dx = static_cast<double>(i) - meanX;
    sxy += dx * (samples[i] - meanY);
    sxx += dx * dx;
  }
  return {sxy / sxx, samples.back() - samples.front()};
}

}  // namespace soak
