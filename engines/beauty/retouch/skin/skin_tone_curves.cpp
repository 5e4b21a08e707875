/*
 * Builds one lookup table each for Y, Cb and Cr from a tone mode, a level and the measured skin.
 * Four modes mix fixed curves into the tables at a weight in 4096ths; the skin's luma and
 * saturation adjust that weight, or the choice of curve, for whitening and tanning alone. Tinting
 * instead leaves luma as it is and pulls chroma toward a target colour within per-level bounds.
 * Nothing is kept between calls.
 */
#include "engines/beauty/retouch/skin/skin_tone_curves.h"

#include "engines/beauty/retouch/skin/bent_curve.h"

namespace vxcam::beauty {
namespace {

// Each pair is a level and its offset from the unchanged value: at full weight 64 becomes 133,
// while 0 and 255 stay put.
constexpr ByteTable kWhitenY =
    BentCurve({{0, 0}, {64, 69}, {93, 82}, {128, 78}, {192, 50}, {255, 0}});
constexpr ByteTable kLightenY = BentCurve({{0, 0}, {65, 10}, {128, 9}, {192, 6}, {255, 0}});
constexpr ByteTable kDeepenY = BentCurve({{0, 0}, {64, -3}, {128, -5}, {192, -5}, {255, 0}});
constexpr ByteTable kTanY =
    BentCurve({{0, 0}, {64, -30}, {128, -52}, {157, -58}, {192, -55}, {255, 0}});

// Toward grey.
constexpr ByteTable kPaleCb =
    BentCurve({{0, 0}, {64, 13}, {69, 14}, {128, 0}, {174, -14}, {192, -13}, {255, 0}});
constexpr ByteTable kPaleCr =
    BentCurve({{0, 0}, {64, 11}, {65, 12}, {128, 0}, {169, -12}, {192, -11}, {255, 0}});

// Away from grey.
constexpr ByteTable kRichCb =
    BentCurve({{0, 0}, {64, -8}, {85, -11}, {128, 0}, {152, 11}, {192, 8}, {255, 0}});
constexpr ByteTable kRichCr =
    BentCurve({{0, 0}, {64, -10}, {83, -13}, {128, 0}, {148, 13}, {192, 10}, {255, 0}});
constexpr ByteTable kSlightlyRich =
    BentCurve({{0, 0}, {56, -4}, {64, -4}, {128, 0}, {160, 4}, {192, 4}, {255, 0}});

// The farthest that a tint may move a chroma value.
constexpr ByteTable kLowestTint =
    BentCurve({{0, 0}, {64, -33}, {94, -42}, {128, -17}, {192, -33}, {255, -1}});
constexpr ByteTable kHighestTint =
    BentCurve({{0, 0}, {64, 33}, {94, 42}, {128, 28}, {192, 33}, {255, 0}});

// In tenths, by the skin's luma / 10.
using StrengthTable = std::array<uint8_t, 26>;
constexpr StrengthTable kWhitenStrength = {6,  6,  6,  6, 6, 6, 6, 6, 7, 8, 9, 10, 10,
                                           10, 10, 10, 9, 8, 8, 8, 8, 7, 7, 7, 6,  6};
constexpr StrengthTable kTanStrength = {6,  6,  6,  6,  6,  6,  6,  6,  6,  6,  7,  8,  9,
                                        10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10};

// Level 255 gives 4080, just short of the 4096 that stands for the whole.
constexpr int WeightOf(int level) { return 16 * level; }

// The ratio is turned into 4096ths first, and one above 1 can push the weight past the whole:
// 12/10 of 4080 is 4915 * 4080 >> 12 = 4895.
constexpr int ShareOf(int weight_q12, int numerator, int denominator) {
  return numerator * 4096 / denominator * weight_q12 >> 12;
}

YccTables Whiten(int level, const SkinModel& skin) {
  // Even level 0 whitens: levels are squeezed into 30 to 200, so the weight runs from 480 to 3200.
  const int weight = WeightOf(2 * level / 3 + 30);
  return {MixCurve(kWhitenY, ShareOf(weight, kWhitenStrength[skin.color.y / 10], 10)),
          MixCurve(kPaleCb, weight * 30 / 100), kIdentityTable};
}

YccTables Lighten(int weight) {
  const int chroma = ShareOf(weight, 12, 10);
  return {MixCurve(kLightenY, weight), MixCurve(kPaleCb, chroma), MixCurve(kPaleCr, chroma)};
}

YccTables Deepen(int weight) {
  return {MixCurve(kDeepenY, weight), MixCurve(kRichCb, weight), MixCurve(kRichCr, weight)};
}

// The paler the skin, the more colour it gains.
YccTables Tan(int weight, const SkinModel& skin) {
  const ByteTable y = MixCurve(kTanY, ShareOf(weight, kTanStrength[skin.color.y / 10], 10));
  const int saturation = std::max(skin.saturation(), 200);
  if (saturation > 600) return {y, kIdentityTable, MixCurve(kSlightlyRich, weight)};
  // Falls from 1200 at saturation 200 to 700 at 400 and 200 at 600; the floor and the early return
  // above keep it within that range.
  const int per_mille = 1700 - 5 * saturation / 2;
  return {y,
          saturation < 400 ? MixCurve(kRichCr, ShareOf(weight, 9 * per_mille / 10, 1000))
                           : MixCurve(kSlightlyRich, ShareOf(weight, 66, 100)),
          MixCurve(kRichCr, ShareOf(weight, per_mille, 1000))};
}

// The pull toward the target is held in a band that widens with the target's saturation.
YccTables Tint(int level, Ycc target) {
  constexpr int kWidest = 3200;
  const int weight = level * 2728 >> 8;
  const int width = std::min(SquaredChroma(target), kWidest);
  const auto toward = [&](int chroma) {
    return MakeTable([&](int i) {
      // Slides from i itself to the far limit. A width of 0 makes both bounds i, so nothing moves;
      // at 1600 half the reach is open, and 128 may fall to 119 or rise to 142.
      const auto bound = [&](int far) { return (far * width + i * (kWidest - width)) / kWidest; };
      return std::clamp<int>(MixLevel(i, chroma, weight), bound(kLowestTint[i]),
                             bound(kHighestTint[i]));
    });
  };
  return {kIdentityTable, toward(target.cb), toward(target.cr)};
}

}  // namespace

YccTables MakeSkinToneCurves(SkinToneMode mode, int level, const SkinModel& skin, Ycc target) {
  switch (mode) {
    case SkinToneMode::kWhiten:
      return Whiten(level, skin);
    case SkinToneMode::kLighten:
      return Lighten(WeightOf(level));
    case SkinToneMode::kDeepen:
      return Deepen(WeightOf(level));
    case SkinToneMode::kTan:
      return Tan(WeightOf(level), skin);
    case SkinToneMode::kTint:
      break;
  }
  // kTint arrives here, as would a value outside the enum, since the switch has no default.
  return Tint(level, target);
}

}  // namespace vxcam::beauty
