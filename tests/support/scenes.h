// Test pictures, the same on every machine.
#pragma once

#include "examples/picture/picture.h"
#include "tests/support/test_plane.h"

namespace vxcam::test {

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}

  uint32_t Next();
  int Between(int low, int high) { return low + int(Next() % uint32_t(high - low + 1)); }
  double Unit() { return Next() / 4294967296.0; }
  double Gaussian();  // mean 0, deviation 1

 private:
  uint64_t state_;
};

// Independent samples, uniform over low ... high.
TestPlane RandomPlane(int width, int height, uint32_t seed, int low = 0, int high = 255);

// Overlapping rectangles of many sizes with levels 40 ... 215: rich in corners, nowhere periodic.
TestPlane TexturedPlane(int width, int height, uint32_t seed);

void AddNoise(Plane plane, double deviation, uint32_t seed);

// The demo's photograph: 512 x 600, one upright face.
Picture Portrait();

inline Plane LumaOf(Picture& picture) { return {picture.luma(), picture.width, picture.height}; }
inline ConstPlane LumaOf(const Picture& picture) {
  return {picture.luma(), picture.width, picture.height};
}

// The interleaved Cr Cb bytes.
inline Plane ChromaOf(Picture& picture) {
  return {picture.chroma(), picture.width, picture.height / 2};
}
inline ConstPlane ChromaOf(const Picture& picture) {
  return {picture.chroma(), picture.width, picture.height / 2};
}

// TexturedPlane for the luma, and another for the chroma.
inline Picture TexturedPicture(int width, int height, uint32_t seed) {
  Picture picture(width, height);
  CopyPlane(TexturedPlane(width, height, seed), LumaOf(picture));
  CopyPlane(TexturedPlane(width, height / 2, ~seed), ChromaOf(picture));
  return picture;
}

}  // namespace vxcam::test
