// The trained tables: five yes-or-no questions, each a sum over rectangle features at two scales.
#pragma once

#include <array>
#include <span>

#include "engines/face/age_gender/orientation.h"

namespace vxcam::face::age_gender {

enum ScoreChannel { kIsAdult, kIsChild, kIsInfant, kAdultIsFemale, kChildIsFemale, kChannelCount };

// Q16; positive means yes.
using Scores = std::array<int32_t, kChannelCount>;

// Looks at the Q16 share of a rectangle's gradient magnitude that has one orientation.
struct RectFeature {
  uint16_t offset;  // of its top left cell, row by row
  int8_t width;
  int8_t height;
  uint8_t label;
  uint8_t reserved;
  uint16_t threshold;
  int16_t bonus;   // for a share above the threshold
  int16_t weight;  // of the share, Q5
};
static_assert(sizeof(RectFeature) == 12);

inline constexpr int kTableSizes[kScaleCount][kChannelCount] = {{177, 186, 162, 165, 183},
                                                                {23, 14, 38, 35, 17}};
inline constexpr Scores kIntercepts = {-393257, 73327, 305403, -20148, 21037};

// The tables back to back, in the order of kTableSizes.
using Model = std::array<RectFeature, 1000>;
extern const Model kTrainedModel;

constexpr int TableStart(int scale, int channel) {
  int start = 0;
  for (int i = 0; i < scale * kChannelCount + channel; ++i)
    start += kTableSizes[i / kChannelCount][i % kChannelCount];
  return start;
}
static_assert(TableStart(kScaleCount, 0) == std::tuple_size_v<Model>);

int32_t FaRectFeatureScore(const OrientationMap& map, std::span<const RectFeature> table);

// Half the sum of each channel's intercept and its two tables.
Scores ScoreFace(const Model& model, const FaceMaps& maps);

}  // namespace vxcam::face::age_gender
