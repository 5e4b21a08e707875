/*
 * Draws test planes from a Random seeded by the caller, so that a picture depends on its arguments
 * alone and not on what was drawn before it.
 */
#include "tests/support/scenes.h"

#include "engines/common/numeric.h"

namespace vxcam::test {

uint32_t Random::Next() {
  uint64_t mixed = state_ += 0x9e3779b97f4a7c15;
  mixed = (mixed ^ mixed >> 30) * 0xbf58476d1ce4e5b9;
  mixed = (mixed ^ mixed >> 27) * 0x94d049bb133111eb;
  return uint32_t(mixed >> 32);
}

// Four uniform bytes come close enough, and need no libm, whose results differ between machines.
double Random::Gaussian() {
  const uint32_t bits = Next();
  // The sum runs from 0 to 1020 with mean 510 and variance 4 * (256 * 256 - 1) / 12 = 21845, whose
  // root is 147.8: results stay within about 3.45 either way.
  const int sum = (bits & 255) + (bits >> 8 & 255) + (bits >> 16 & 255) + (bits >> 24);
  return (sum - 510) / 147.8;
}

TestPlane RandomPlane(int width, int height, uint32_t seed, int low, int high) {
  Random random(seed);
  return TestPlane::Generate(width, height, [&](int, int) { return random.Between(low, high); });
}

TestPlane TexturedPlane(int width, int height, uint32_t seed) {
  Random random(seed);
  TestPlane plane(width, height, 128);
  for (int i = 0; i < width * height / 60 + 4; ++i) {
    // Braces draw the four numbers from left to right; as a function's arguments their order would
    // be the compiler's choice. A rectangle may start outside the plane, hence the Intersect.
    const FbRect rect = {random.Between(-8, width), random.Between(-8, height),
                         random.Between(4, 24), random.Between(4, 24)};
    FillPlane(plane.view().Crop(Intersect(rect, plane.view().bounds())), random.Between(40, 215));
  }
  return plane;
}

void AddNoise(Plane plane, double deviation, uint32_t seed) {
  Random random(seed);
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      plane.At(x, y) = SaturateCast<uint8_t>(plane.At(x, y) + deviation * random.Gaussian() + 0.5);
    }
  }
}

Picture Portrait() {
  static const Picture portrait =
      LoadJpeg("/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg").value();
  return portrait;
}

}  // namespace vxcam::test
