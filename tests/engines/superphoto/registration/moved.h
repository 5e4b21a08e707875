// Scenes and matches that move in a known way.
#pragma once

#include "engines/superphoto/registration/affine_fit.h"
#include "engines/superphoto/sampling/sampling.h"
#include "tests/support/scenes.h"

namespace vxcam::superphoto {

inline Transform Shift(float x, float y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }
inline constexpr Transform kShake{1.002f, -0.008f, 5.3f, 0.008f, 1.002f, -3.6f, 0, 0, 1};

// A frame whose forward motion from the scene is `motion`.
inline test::TestPlane Moved(ConstPlane scene, const Transform& motion) {
  Transform back;
  vdInvert3x3(motion, back);
  return test::TestPlane::Generate(scene.width, scene.height, [&](int x, int y) {
    const ImagePoint at = MapPoint(back, {float(x), float(y)});
    return SampleBilinear(scene, {std::max(at.x, 0.0f), std::max(at.y, 0.0f)});
  });
}

// Adds matches that start in `area` and end up to `jitter` from where `motion` takes them.
inline void AddMatches(std::vector<_VDMatch>& matches, int count, FbRect area,
                       const Transform& motion, float jitter) {
  test::Random random(uint32_t(matches.size() + 1));
  const auto stray = [&] { return jitter * float(2 * random.Unit() - 1); };
  for (int i = 0; i < count; ++i) {
    const ImagePoint from{float(random.Between(area.x, Right(area) - 1)),
                          float(random.Between(area.y, Bottom(area) - 1))};
    matches.push_back(MatchOf(from, MapPoint(motion, from) + ImagePoint{stray(), stray()}));
  }
}

// The greatest distance between the two images of a corner of `area`.
inline float Miss(const Transform& a, const Transform& b, FbRect area) {
  float worst = 0;
  for (const int y : {area.y, Bottom(area)}) {
    for (const int x : {area.x, Right(area)}) {
      const ImagePoint corner{float(x), float(y)};
      const float miss = (MapPoint(a, corner) - MapPoint(b, corner)).Length();
      if (!(miss <= worst)) worst = miss;
    }
  }
  return worst;
}

}  // namespace vxcam::superphoto
