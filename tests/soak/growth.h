#pragma once
// How a series of samples taken once per step grows: the least-squares slope (growth per step)
// and the growth from the first sample to the last.
#include <span>

namespace soak {

struct Growth {
  double perStep = 0;
  double total = 0;
};

// Both figures are 0 for fewer than two samples.
Growth Fit(std::span<const double> samples);

}  // namespace soak
