// Proposes a tone mapping from a picture that has already been through another.
#include "engines/common/numeric.h"
#include "engines/superphoto/tone/gamma.h"
#include "engines/superphoto/tone/histogram_match.h"
#include "engines/superphoto/tone/maptable.h"
#include "vxcam/superphoto_tone.h"

namespace vxcam::superphoto {
namespace {

using Mapping = std::array<uint8_t, VD_MAPPING_SIZE>;
constexpr int kLevelsPerEntry = 256 / VD_MAPPING_SIZE;

constexpr float kLevelToUnit = 0.003921569f;
constexpr float kDisplayGamma = 0.7f;
constexpr float kLowestGamma = 0.4f;
constexpr float kHighestGamma = 1.2f;
constexpr float kFixedGammas[] = {0.5f, 0.75f, 1.0f};

// The defaults span the full range, for curves that consist of a gamma alone. The difference of
// the bounds is a divisor, hence the need for `high` to be the greater.
struct GammaCurve {
  float gamma;
  int low = 0;
  int high = 255;  // above `low`
};

// The input that `mapping` takes to `output`, between the two entries around it.
int InputLevel(const Mapping& mapping, int output) {
  // The first entry above `output` has a predecessor that is not above it, so `step` is at least 1
  // and `past` at least 0. With 4 levels per entry and entries 25 and 26 at 100 and 110, output
  // 105 gives (25 * 10 + 5) * 4 / 10 = 102.
  const int above = int(std::ranges::find_if(mapping, [=](int entry) { return entry > output; }) -
                        mapping.begin());
  if (above == VD_MAPPING_SIZE) return 253;  // halfway from the last entry to white
  if (above == 0) return 0;
  const int past = output - mapping[above - 1], step = mapping[above] - mapping[above - 1];
  return SaturateCast(((above - 1) * step + past) * double{kLevelsPerEntry} / step + 0.5);
}

// Of the picture as it was before the current mapping.
Histogram CollectHistogramWithExisitinmapping(ConstPlane image, const Mapping& current) {
  const Histogram shown = GridHistogram(image, 8, 8);
  Histogram scene{};
  // Several shown levels can lead back to one scene level, so the counts add up.
  for (int level = 0; level < 256; ++level) scene[InputLevel(current, level)] += shown[level];
  return scene;
}

// The share rises from 0.999 at strength 0 to about 1 at 5, then falls to 0.985 at 10. The table
// ends there, so the strength must lie within 0 ... 10.
float UnclippedShare(int strength) {
  constexpr float kFromSix[] = {0.9991f, 0.999f, 0.998f, 0.995f, 0.985f};
  return strength >= 6 ? kFromSix[strength - 6] : float(0.999 + strength * 0.0002);
}

float LimitedGamma(float median) {
  return GammaToMidGrayWithin(median, kLowestGamma, kHighestGamma);
}

GammaCurve getGamma(const Histogram& histogram, int type, int strength) {
  const int count = SampleCount(histogram);
  const int median = FirstBinReaching(histogram, count / 2);
  if (type == VD_MAPPING_MEDIAN_GAMMA) return {LimitedGamma(float(median) * kLevelToUnit)};

  // `reach` is how far the end points move from 0 and 255 to the measured ones. At strength 5,
  // black 20 and white 200 give low 10 and high 227.
  const float share = UnclippedShare(strength), reach = float(strength * 0.1);
  const int black = std::min(FirstBinPassing(histogram, (1.0 - share) * count), 255);
  const int white =
      BestWhitePoint(histogram, strength, FirstBinReaching(histogram, share * float(count)));
  // Keeping `high` at 1 or more leaves room for a `low` that is at least 0 and still below it, so
  // the division that follows has a positive divisor.
  const int high = std::max(SaturateCast(float(white) * reach + (1.0 - reach) * 255), 1);
  const int low = std::min(SaturateCast(float(black) * reach), high - 1);
  return {LimitedGamma(float(median - low) / float(high - low)), low, high};
}

Mapping fillSuggestedMapping(const Mapping& current, int level, GammaCurve curve) {
  const float scale = 1 / float(curve.high - curve.low);
  // Runs from 0.1 at level 0 to 1 at level 10, so even the lowest level moves the mapping a
  // little. At level 5 the weight is 0.55: current 100 and wanted 200 give 155.
  const float weight = float(0.1 + float(level) * 0.1f * 0.9);
  Mapping mapping;
  for (int j = 0; j < VD_MAPPING_SIZE; ++j) {
    // Levels below `low` become 0, since a negative base with a fractional exponent would give
    // NaN. Those above `high` exceed 1 and are capped at 255 on the next line.
    const double x = float(std::max(j * kLevelsPerEntry - curve.low, 0)) * scale;
    const float wanted = std::min(float(std::pow(x, double{curve.gamma})) * 255, 255.0f);
    mapping[j] = SaturateCast<uint8_t>(0.5f + (1 - weight) * current[j] + wanted * weight);
  }
  return mapping;
}

// The histogram comes by value because it is limited in place. The count is taken before that, so
// both calls get the total of the unlimited one.
Lut getDROTypeOfMaptable(int strength, Histogram histogram) {
  const int count = SampleCount(histogram);
  compute_limited_histogram_from_histogram(histogram, count,
                                           0.001666667f + float(strength) * 0.00080000004f);
  return vdEqualizationLut(count, histogram);
}

Mapping ForDisplay(const Lut& table) {
  Mapping mapping;
  for (int j = 0; j < VD_MAPPING_SIZE; ++j) {
    // An exponent of 0.7 lifts the middle: a table level of 128 becomes 157.
    const double level = table[j * kLevelsPerEntry] * kLevelToUnit;
    mapping[j] = SaturateCast<uint8_t>(float(std::pow(level, double{kDisplayGamma})) * 255);
  }
  return mapping;
}

Mapping Suggest(ConstPlane image, const Mapping& current, int level, int type, int strength) {
  // The fixed gammas need no histogram, so this branch must come before the image is read. The
  // caller's level and strength play no part in it, and the table follows the order of the type
  // constants.
  if (type >= VD_MAPPING_GAMMA_050) {
    return fillSuggestedMapping(current, kHighestToneLevel,
                                {kFixedGammas[type - VD_MAPPING_GAMMA_050]});
  }
  const Histogram scene = CollectHistogramWithExisitinmapping(image, current);
  if (type == VD_MAPPING_EQUALIZED) return ForDisplay(getDROTypeOfMaptable(strength, scene));
  if (type == VD_MAPPING_ILLUMINATION)
    return ForDisplay(getHDRilluminationMaptable(strength, WhitePoint::kBestTrade, scene));

  GammaCurve curve = getGamma(scene, type, strength);
  const float weight = float(strength * 0.1);
  // Low strengths stay near the display gamma: a measured 0.5 at strength 5 becomes 0.25 + 0.35 =
  // 0.6.
  curve.gamma = curve.gamma * weight + (1 - weight) * kDisplayGamma;
  return fillSuggestedMapping(current, level, curve);
}

}  // namespace
}  // namespace vxcam::superphoto

void VDGetSuggestedMapping(const uint8_t* image, int, int width, int height, const uint8_t* current,
                           uint8_t* suggested, int level, int type, int strength) {
  using namespace vxcam::superphoto;
  if (!current || !suggested || type < 0 || type > VD_MAPPING_GAMMA_100) return;
  if (!image && type < VD_MAPPING_GAMMA_050) return;
  Mapping mapping;
  // Working on a copy and writing the result last lets `current` and `suggested` be the same
  // array.
  std::copy_n(current, mapping.size(), mapping.begin());
  mapping = Suggest({image, width, width > 0 ? height : 0}, mapping,
                    std::clamp(level, 0, kHighestToneLevel), type,
                    std::clamp(strength, 0, kHighestToneLevel));
  std::ranges::copy(mapping, suggested);
}
