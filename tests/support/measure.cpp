/*
 * Reduces planes to single figures; the averages share one loop, and comparisons take their size
 * from the first plane, so the second must be at least as large.
 */
#include "tests/support/measure.h"

#include "engines/common/numeric.h"

namespace vxcam::test {
namespace {

template <typename Term>
double Average(ConstPlane plane, Term term) {
  double sum = 0;
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) sum += term(x, y);
  }
  // An empty plane gives 0 / 0, which is not a number.
  return sum / plane.width / plane.height;
}

}  // namespace

double Mean(ConstPlane plane) {
  return Average(plane, [&](int x, int y) { return plane.At(x, y); });
}

double Deviation(ConstPlane plane) {
  const double mean = Mean(plane);
  return std::sqrt(Average(plane, [&](int x, int y) { return Square(plane.At(x, y) - mean); }));
}

int MaxDifference(ConstPlane a, ConstPlane b) {
  int largest = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x)
      largest = std::max(largest, std::abs(a.At(x, y) - b.At(x, y)));
  }
  return largest;
}

double RmsDifference(ConstPlane a, ConstPlane b) {
  return std::sqrt(Average(a, [&](int x, int y) { return Square(a.At(x, y) - b.At(x, y)); }));
}

// Equal planes give infinity; an RMS difference of 2.55 gives 40 dB.
double Psnr(ConstPlane a, ConstPlane b) { return 20 * std::log10(255 / RmsDifference(a, b)); }

// FNV-1a over the samples row by row, in wrapping 32-bit arithmetic; the plane's shape does not
// enter into it.
uint32_t Checksum(ConstPlane plane) {
  uint32_t hash = 2166136261u;
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) hash = (hash ^ plane.At(x, y)) * 16777619u;
  }
  return hash;
}

}  // namespace vxcam::test
