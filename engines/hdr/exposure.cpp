/*
 * Judges from a luma histogram how much of an image is lost in black or white, and turns that into
 * exposure shifts or a choice of frames. SuggestExposures and ChooseFrames share one weighted
 * count of clipped samples, and ReviseForFaces corrects a choice by the face scores. Nothing is
 * kept between calls.
 */
#include "engines/hdr/exposure.h"

#include <algorithm>

#include "engines/hdr/histogram.h"
#include "vxcam/hdr.h"

namespace vxcam::hdr {
namespace {

// How clipped a level is, in Q8, by its distance from black. Read from white, it has one entry
// less.
constexpr uint8_t HdrDarkRamp[] = {255, 255, 251, 245, 236, 226, 214, 200, 186, 171, 155, 140,
                                   125, 110, 96,  83,  71,  60,  51,  42,  35,  28,  23,  18,
                                   14,  11,  9,   7,   5,   4,   3,   2,   2,   1,   1,   1};
// Level 255 weighs 255 and 254 weighs 251, down to 1 at level 221. Levels 36 to 220 count on
// neither side.
constexpr auto HdrBrightRamp = std::span(HdrDarkRamp).subspan<1>();

struct ClippedSamples {
  uint32_t dark;
  uint32_t bright;
  uint32_t total;
};

ClippedSamples CountClipped(const FbImage& image) {
  const auto [bins, count] = HdrLumaHistogram(image);
  uint64_t dark_q8 = 0, bright_q8 = 0;
  for (size_t i = 0; i < std::size(HdrDarkRamp); ++i) dark_q8 += uint64_t{bins[i]} * HdrDarkRamp[i];
  for (size_t i = 0; i < HdrBrightRamp.size(); ++i)
    bright_q8 += uint64_t{bins[255 - i]} * HdrBrightRamp[i];
  // A total of at least 1 keeps an empty histogram from causing a division by zero.
  return {uint32_t(dark_q8 >> 8), uint32_t(bright_q8 >> 8), std::max(count, 1u)};
}

}  // namespace

ExposureShifts SuggestExposures(const FbImage& reference) {
  const auto [dark, bright, total] = CountClipped(reference);
  // Lift starts at about 5% dark and drop at 2% bright. For example, 10% dark lifts by 0.667 and
  // 5% bright drops by 0.75, which returns -1.125 and about 0.33.
  const float lift = std::clamp(float(float(dark) / float(total) * 13.333 - 0.666), 0.f, 2.f);
  const float drop = std::clamp(float(bright) / float(total) * 25.f - 0.5f, 0.f, 2.f);
  if (lift + drop < 0.5f) return {-0.f, 0.f};
  return {-1.5f * drop, 0.5f * lift};
}

uint32_t ChooseFrames(const FbImage& reference) {
  constexpr uint64_t kFivePercentQ20 = 52429, kTwoPercentQ20 = 20972;
  const auto [dark, bright, total] = CountClipped(reference);
  // The shares are in Q20: of 1,000,000 samples, 50,000 dark or 20,000 bright ones are enough.
  const bool needs_light = dark >= total * kFivePercentQ20 >> 20;
  const bool needs_dark = bright >= total * kTwoPercentQ20 >> 20;
  if (needs_dark) return needs_light ? HDRE_EVAL_USE_DARK_AND_LIGHT : HDRE_EVAL_USE_DARK_AND_REF;
  return needs_light ? HDRE_EVAL_USE_REF_AND_LIGHT : HDRE_EVAL_NO_HDR;
}

uint32_t ReviseForFaces(uint32_t choice, std::span<const HdrFaceHit> faces) {
  constexpr int kWorstFairScore = -60;
  const bool uses_dark =
      choice == HDRE_EVAL_USE_DARK_AND_REF || choice == HDRE_EVAL_USE_DARK_AND_LIGHT;
  if (faces.empty() || !uses_dark) return choice;
  int scores = 0;
  for (const HdrFaceHit& face : faces) scores += face.score;
  // The cast keeps the division signed. It truncates toward zero, so scores of -60 and -61 average
  // -60 and the dark frame stays.
  return scores / int(faces.size()) < kWorstFairScore ? HDRE_EVAL_USE_REF_AND_LIGHT
                                                      : HDRE_EVAL_USE_DARK_AND_REF;
}

bool IsDark(const FbImage& frame) {
  constexpr int kHighestDarkLevel = 99;
  // A frame for which no main levels are found does not count as dark.
  const std::optional<LevelRange> levels = MainLevels(HdrCoarseLumaHistogram(frame));
  return levels && levels->high <= kHighestDarkLevel;
}

}  // namespace vxcam::hdr
