/*
 * Derives from an RGB sample of a face one gain table per channel, indexed by a pixel's mean
 * level, that moves its colour toward fixed targets. The sample is measured as ratios of channel
 * to mean level in six bands of brightness; target divided by ratio gives a band's gain, and
 * interpolation fills the levels between. This is done twice, with the sample corrected in place
 * after the first round, so callers lose its old content. Ratios and gains are Q10: 1024 means no
 * change.
 */
#include "engines/beauty/tone/color_gains.h"

#include "engines/beauty/image/rgb.h"

namespace vxcam::beauty {
namespace {

constexpr int kBands = 6;
constexpr int kAnchorBand = 2;

// Red, green and blue against the mean level, from the darkest band to the brightest.
constexpr BandRatios FbToneTargetRatios = {{{1270, 1311, 1311, 1270, 1198, 1075},
                                            {778, 901, 922, 942, 983, 1004},
                                            {727, 717, 881, 860, 911, 963}}};

// Band 0 has 42 levels, the next four have 43.
constexpr int BandOf(int level) { return (level + 1) / 43; }

// visit(rgb, mean level)
template <typename Visit>
void ForEachPixel(const FbImage& sample, Visit visit) {
  // The level is worked out before the visit, so a visitor may overwrite the pixel.
  for (int y = 0; y < sample.height; ++y) {
    uint8_t* rgb = PlaneBytes(sample, 0).Row(y);
    for (int x = 0; x < sample.width; ++x, rgb += 3) visit(rgb, (rgb[0] + rgb[1] + rgb[2]) / 3);
  }
}

// Outward from the middle tones, where most of a face lies.
void LimitJumps(std::array<int, kBands>& ratios) {
  constexpr int kLargestJump = 154;
  const auto limit = [&](int band, int neighbour) {
    ratios[band] = std::clamp(ratios[band], ratios[neighbour] - kLargestJump,
                              ratios[neighbour] + kLargestJump);
  };
  // Each band is held to a neighbour that is already limited, so the order matters. If band 2 is
  // 1000 and band 3 is 1300, band 3 becomes 1154, and band 4 may then reach 1308.
  for (int band = kAnchorBand + 1; band < kBands; ++band) limit(band, band - 1);
  for (int band = kAnchorBand - 1; band >= 0; --band) limit(band, band + 1);
}

FbGainTable ThroughBandCentres(const std::array<int, kBands>& gains) {
  // The inner knots are the bands' centres. Before the first and after the last, both ends of the
  // segment take the same gain, so the table is flat there. Between gains of 1000 at level 21 and
  // 1086 at 64, level 42 gets 1042.
  constexpr int kKnots[] = {0, 21, 64, 107, 150, 193, 235, 256};
  FbGainTable table;
  for (int k = 0; k <= kBands; ++k) {
    const int from = gains[std::max(k - 1, 0)], to = gains[std::min(k, kBands - 1)];
    const int length = kKnots[k + 1] - kKnots[k];
    for (int i = 0; i < length; ++i) table[kKnots[k] + i] = from + (to - from) * i / length;
  }
  return table;
}

void CorrectKeepingLuma(const FbImage& sample, const ColorGains& gains) {
  ForEachPixel(sample, [&](uint8_t* rgb, int level) {
    const int before = LumaOf({rgb[0], rgb[1], rgb[2]});
    for (int c = 0; c < 3; ++c) rgb[c] = ClampToByte(RoundShift(gains[c][level] * rgb[c], 10));
    const int after = LumaOf({rgb[0], rgb[1], rgb[2]});
    // Scales the pixel back to its old luma, so that only its colour shifts: with luma 100 before
    // and 110 after, a channel of 121 returns to 110. Black has no luma to divide by and is left
    // alone.
    for (int c = 0; c < 3 && after != 0; ++c) rgb[c] = ClampToByte(rgb[c] * before / after);
  });
}

void EaseEndsToUnity(FbGainTable& table) {
  constexpr int kShadowEnd = 70, kFadeStart = 190, kFadeEnd = 230;
  const int64_t shadow = table[kShadowEnd] - kOneQ10;
  const int64_t highlight = table[kFadeStart];
  // The departure from unity grows with the square of the level: if the gain at 70 is 1224, level
  // 35 gets a quarter of the 200, hence 1074.
  for (int i = 0; i < kShadowEnd; ++i) table[i] = kOneQ10 + shadow * Square(i) / Square(kShadowEnd);
  // Fades in a straight line from the gain at 190 to unity at 230, and stays there.
  for (int i = kFadeStart; i < 256; ++i) {
    table[i] = highlight + (std::min(i, kFadeEnd) - kFadeStart) * (kOneQ10 - highlight) /
                               (kFadeEnd - kFadeStart);
  }
}

}  // namespace

BandRatios FbAnalyzeRgbTone(const FbImage& sample) {
  constexpr int kTooColourful = 190;
  struct Band {
    int64_t channel_sums[3];
    int64_t level_sum;
    int count;
  } bands[kBands] = {};
  int total = 0;
  ForEachPixel(sample, [&](const uint8_t* rgb, int level) {
    // A pixel of 255, 100, 80 has mean 145 and strays by 110 + 45 + 65 = 220, so it is left out.
    if (std::abs(rgb[0] - level) + std::abs(rgb[1] - level) + std::abs(rgb[2] - level) >=
        kTooColourful)
      return;
    Band& band = bands[BandOf(level)];
    for (int c = 0; c < 3; ++c) band.channel_sums[c] += rgb[c];
    band.level_sum += level;
    ++band.count;
    ++total;
  });

  // A band that says too little counts as being on target.
  BandRatios ratios = FbToneTargetRatios;
  for (int b = 0; b < kBands; ++b) {
    // Of 12800 counted pixels a band needs at least 101. The second test keeps a band of pure
    // black from dividing by zero.
    if (bands[b].count <= total / 128 || bands[b].level_sum == 0) continue;
    for (int c = 0; c < 3; ++c)
      ratios[c][b] = int(bands[b].channel_sums[c] * kOneQ10 / bands[b].level_sum);
  }
  return ratios;
}

ColorGains FbBuildToneLuts(BandRatios ratios) {
  ColorGains gains;
  for (int c = 0; c < 3; ++c) {
    LimitJumps(ratios[c]);
    std::array<int, kBands> band_gains;
    std::ranges::transform(
        FbToneTargetRatios[c], ratios[c], band_gains.begin(),
        [](int target, int ratio) { return ratio ? target * kOneQ10 / ratio : kOneQ10; });
    gains[c] = ThroughBandCentres(band_gains);
  }
  return gains;
}

ColorGains FbComputeToneCurves(const FbImage& sample) {
  ColorGains gains = FbBuildToneLuts(FbAnalyzeRgbTone(sample));
  CorrectKeepingLuma(sample, gains);
  // Measures what the first round left over, as clamping and the return to the old luma disturb
  // its result.
  const ColorGains remainder = FbBuildToneLuts(FbAnalyzeRgbTone(sample));
  for (int c = 0; c < 3; ++c) {
    // Gains of 1100 and 1050 combine to 1127. A tiny ratio makes a gain so large that the product
    // needs 64 bits.
    for (int i = 0; i < 256; ++i)
      gains[c][i] = int32_t(int64_t{gains[c][i]} * remainder[c][i] >> 10);
    EaseEndsToUnity(gains[c]);
  }
  return gains;
}

}  // namespace vxcam::beauty
