// Randomness for the sampling filters that is the same on every run and for every thread count:
// a fixed stock of patterns, and a start in it that depends only on the place in the picture.
#pragma once

#include <cstdint>

namespace vxcam::superphoto {

inline constexpr int kPatternCount = 49;

// Neighbouring keys give unrelated results.
constexpr uint32_t Scramble(uint32_t key) {
  constexpr uint32_t kGoldenRatioQ32 = 0x9e3779b9;
  for (int round = 0; round < 3; ++round) {
    key = (key + 1) * kGoldenRatioQ32;
    key ^= key >> 15;
  }
  return key;
}

}  // namespace vxcam::superphoto
