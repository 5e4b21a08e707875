// Draws, relights and integrates a scene.
#include "tools/face_trainer/scene.h"

namespace vxcam::face::training {
namespace {

using dataset::Random;

// As lenient as the detector is in a dim picture.
constexpr int kFlatShift = 16;

// Another exposure, contrast curve and side light, and sensor noise. All are mild: the photographs
// vary a good deal already, and what the few learners spend on more is missing elsewhere.
void Relight(Plane plane, Random& random) {
  const float gamma = random.LogUniform(0.84f, 1.16f);
  const float gain =
      random.Chance(0.08f) ? random.Uniform(0.35f, 0.8f) : random.Uniform(0.8f, 1.15f);
  std::array<float, 256> curve;
  for (int level = 0; level < 256; ++level)
    curve[level] = 255 * gain * std::pow(level / 255.f, gamma);

  const float slope_x = random.Within(0.2f) / plane.width,
              slope_y = random.Within(0.12f) / plane.height;
  const float noise = random.Chance(0.3f) ? random.Uniform(0, 2.4f) : 0;
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      const float light = 1 + slope_x * (x - plane.width / 2) + slope_y * (y - plane.height / 2);
      uint8_t& pixel = plane.At(x, y);
      pixel = ClampToByte(int(curve[pixel] * light + random.Within(noise) + 0.5f));
    }
  }
}

}  // namespace

Scene::Scene(int side, const GrayImage& backdrop, const GrayImage& subject,
             const dataset::Warp& warp, dataset::Sampling sampling, Random& random)
    : side_(side), sums_(Square(side)), squares_(Square(side)) {
  GrayImage image(side, side);
  const FbRect piece = {random.Below(backdrop.width - side), random.Below(backdrop.height - side),
                        side, side};
  CopyPlane(backdrop.view().Crop(piece), image.view());
  DrawWarped(subject.view(), warp, image.view(), sampling);
  Relight(image.view(), random);
  FdIntegralSumsSquares(image.view(), {sums_.data(), side, side}, {squares_.data(), side, side}, 0,
                        nullptr, image.view().bounds());
}

FdLevel Scene::Level(int window_size, int scale) const {
  return {{{sums_.data(), side_, side_},
           {squares_.data(), side_, side_},
           {0, 0, side_, side_},
           0,
           kFlatShift},
          window_size,
          scale};
}

}  // namespace vxcam::face::training
