// Selection by counting ranks: each value that is tried narrows a bracket around the answer.
#include "engines/superphoto/registration/rank.h"

#include <algorithm>
#include <type_traits>

#include "engines/common/numeric.h"

namespace vxcam::superphoto {
namespace {

template <typename T>
constexpr T kBracketEnd = std::is_integral_v<T> ? T(99999999) : T(1e8);

// The value that has `fraction` of the others below it.
template <typename T>
T SelectRank(std::span<const T> values, double fraction) {
  // Never negative, or a rank beyond the outermost value would match no value at all.
  const auto most = [&](double share) {
    return std::max(SaturateCast(share * values.size() - 0.5), 0);
  };
  const int most_below = most(fraction);
  const int most_above = most(1 - fraction);

  T low = -kBracketEnd<T>;
  T high = kBracketEnd<T>;
  for (const T candidate : values) {
    if (!(low < candidate && candidate < high)) continue;
    int below = 0;
    int above = 0;
    for (const T value : values) {
      below += value < candidate;
      above += value > candidate;
    }
    if (below <= most_below && above <= most_above) return candidate;
    (below > most_below ? high : low) = candidate;
  }
  return (low + high) / 2;
}

float SelectOuterRank(std::span<const float> values, double fraction) {
  return values.size() == 1 ? values[0] : SelectRank(values, fraction);
}

}  // namespace

float vdMedianFloat(std::span<const float> values) { return SelectRank(values, 0.5); }
double vdMedianDouble(std::span<const double> values) { return SelectRank(values, 0.5); }
int32_t vdMedianInt(std::span<const int32_t> values) { return SelectRank(values, 0.5); }

float vdUpperQuartileFloat(std::span<const float> values) { return SelectOuterRank(values, 0.75); }
float vdLowerOctileFloat(std::span<const float> values) { return SelectOuterRank(values, 0.125); }
float vdUpperOctileFloat(std::span<const float> values) { return SelectOuterRank(values, 0.875); }

}  // namespace vxcam::superphoto
