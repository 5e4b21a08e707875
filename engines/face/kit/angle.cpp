// A table cosine and a shift-and-add arctangent.
#include "engines/face/kit/angle.h"

#include <array>
#include <numbers>
#include <utility>

#include "engines/common/numeric.h"

namespace vxcam::face {
namespace {

constexpr int kUnitsPerEntry = kAngleUnitsPerDegree / 4;

constexpr double SeriesCosine(double radians) {
  double sum = 1, term = 1;
  for (int n = 2; n <= 24; n += 2) sum += term *= -radians * radians / (n * (n - 1));
  return sum;
}

constexpr auto kCosines = [] {
  constexpr double kSlack = 1e-7;  // so that the cosine of 60 degrees is not floored to 32767
  std::array<int32_t, kQuarterTurn / kUnitsPerEntry + 1> table = {};
  for (size_t i = 0; i < table.size(); ++i)
    table[i] = SaturateCast(kOneQ16 * SeriesCosine(i * std::numbers::pi / 720) + kSlack);
  return table;
}();

int32_t FirstQuadrantCosine(int angle) {
  const int entry = angle / kUnitsPerEntry;
  const int fraction = angle % kUnitsPerEntry;
  if (fraction == 0) return kCosines[entry];
  return kCosines[entry] + ((fraction * (kCosines[entry + 1] - kCosines[entry])) >> 5);
}

// For 0 <= y <= x, not both 0.
int32_t FirstOctantAngle(int64_t y, int64_t x) {
  constexpr int kStepAngles[] = {3400, 1797, 912, 456, 229};  // of the slopes 1/2, 1/4, ... 1/32
  constexpr int kUnitsPerRadian = 7331;
  constexpr int kBias = 5;

  while (x > 1024) x >>= 1, y >>= 1;
  int32_t angle = kBias;
  int run = 2;
  for (const int step : kStepAngles) {
    if (run * y > x) {
      x = run * x + std::exchange(y, run * y - x);
      angle += step;
    }
    run *= 2;
  }
  return angle + int32_t(kUnitsPerRadian * y / x);
}

}  // namespace

int32_t FaCos(int32_t angle) {
  angle %= kFullTurn;
  if (angle < 0) angle = -angle;
  if (angle > kHalfTurn) angle = kFullTurn - angle;
  return angle <= kQuarterTurn ? FirstQuadrantCosine(angle)
                               : -FirstQuadrantCosine(kHalfTurn - angle);
}

int32_t FfdAtan2(int32_t y, int32_t x) {
  if (x == 0 && y == 0) return 0;
  // The vector is turned back into the first octant.
  int64_t across = y, along = x;
  int32_t turned = 0;
  if (across < 0) {
    across = -across;
    along = -along;
    turned += kHalfTurn;
  }
  if (along < 0) {
    along = std::exchange(across, -along);
    turned += kQuarterTurn;
  }
  if (across > along) {
    along += std::exchange(across, across - along);
    turned += kQuarterTurn / 2;
  }
  return (turned + FirstOctantAngle(across, along)) % kFullTurn;
}

}  // namespace vxcam::face
