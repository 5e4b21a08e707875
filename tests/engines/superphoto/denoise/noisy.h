// Pictures for the denoisers' tests.
#pragma once

#include "tests/support/measure.h"
#include "tests/support/scenes.h"

namespace vxcam::test {

inline TestPlane Noisy(TestPlane plane, double deviation, uint32_t seed = 1) {
  AddNoise(plane, deviation, seed);
  return plane;
}

// Edges of every height, and noise between them.
inline TestPlane Scene(int width, int height, uint32_t seed = 1) {
  return Noisy(TexturedPlane(width, height, seed), 6, seed);
}

// 60 on the left and 180 on the right, with noise of deviation 5.
inline TestPlane NoisyHalves(int size) {
  return Noisy(TestPlane::Generate(size, size, [=](int x, int) { return x < size / 2 ? 60 : 180; }),
               5);
}

// Of a filtered NoisyHalves, away from the borders: the share of the noise that is left, and the
// step between the two middle columns.
inline double NoiseLeft(ConstPlane halves) {
  return Deviation(halves.Crop({12, 12, halves.width / 2 - 24, halves.height - 24})) / 5;
}
inline double Step(ConstPlane halves) {
  const auto column = [&](int x) { return Mean(halves.Crop({x, 12, 1, halves.height - 24})); };
  return column(halves.width / 2) - column(halves.width / 2 - 1);
}

}  // namespace vxcam::test
