// Central differences, sorted by their slope.
#include "engines/face/age_gender/orientation.h"

#include <cstdlib>

namespace vxcam::face::age_gender {
namespace {

// Describes a patch by the strength and slope of its gradients at two sizes. The differences
// between a cell's neighbours become a magnitude and one of nine labels. The half-size map comes
// from a copy smoothed down its columns, the full-size one from the patch itself.
uint8_t Label(int dx, int dy) {
  constexpr int kSlopesQ13[kLabelCount - 1] = {-22506, -9762, -4729, -1443,
                                               1445,   4731,  9764,  22508};
  // Avoids dividing by 0. A flat cell gets the last label too, but its magnitude of 0 gives it no
  // weight.
  if (dx == 0) return dy < 0 ? 0 : kLabelCount - 1;
  // dx = 10 and dy = 10 give 8192, which lies between 4731 and 9764, so the label is 6.
  return uint8_t(std::ranges::upper_bound(kSlopesQ13, dy * 8192 / dx) - kSlopesQ13);
}

// The length of (dx, dy), to about a tenth.
uint16_t Magnitude(int dx, int dy) {
  const int across = std::abs(dx), down = std::abs(dy);
  // (30, 40) gives 70 - 15 = 55, where the true length is 50.
  return uint16_t(across + down - (std::min(across, down) + 1) / 2);
}

// By (1, 2, 1) / 4.
Patch SmoothedDownColumns(const Patch& patch) {
  const ConstPlane source = View(patch);
  Patch smooth;
  for (int y = 0; y < kPatchSide; ++y) {
    const uint8_t* above = source.Row(y > 0 ? y - 1 : 1);
    const uint8_t* below = source.Row(y + 1 < kPatchSide ? y + 1 : y - 1);
    for (int x = 0; x < kPatchSide; ++x)
      View(smooth).At(x, y) = uint8_t((above[x] + 2 * source.At(x, y) + below[x]) / 4);
  }
  return smooth;
}

}  // namespace

OrientationMap FaGradientOrientation(ConstPlane patch) {
  const auto pixel = [&](int x, int y) { return patch.Contains(x, y) ? patch.At(x, y) : 0; };
  OrientationMap map = {.side = patch.width};
  for (int y = 0, cell = 0; y < map.side; ++y) {
    for (int x = 0; x < map.side; ++x, ++cell) {
      const int dx = pixel(x + 1, y) - pixel(x - 1, y), dy = pixel(x, y + 1) - pixel(x, y - 1);
      map.magnitudes[cell] = Magnitude(dx, dy);
      map.labels[cell] = Label(dx, dy);
    }
  }
  return map;
}

FaceMaps DescribePatch(const Patch& patch) {
  Patch smooth = SmoothedDownColumns(patch);
  // `half` is the top left corner of `smooth`, so the reduction overwrites its own source and
  // `smooth` is not whole afterwards.
  const Plane half = View(smooth).Crop({0, 0, kPatchSide / 2, kPatchSide / 2});
  FaDownscale2x2(View(smooth), half);
  return {FaGradientOrientation(View(patch)), FaGradientOrientation(half)};
}

}  // namespace vxcam::face::age_gender
