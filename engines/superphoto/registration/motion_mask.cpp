// A vote of nearest neighbours for every pixel of a small mask.
#include "engines/superphoto/registration/motion_mask.h"

#include "engines/superphoto/filters/box.h"
#include "engines/superphoto/filters/mask_strip.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/parallel.h"

namespace vxcam::superphoto {
namespace {

// Decides block by block whether a mask moves, by letting the nearest matches vote, then smooths
// the blocks with a box filter in two passes. The painted mask can later be merged into weight
// images, where it lowers trust.
constexpr int kVoters = 7;
constexpr int kMajority = 4;

// Of equally distant matches, those of the dominant motion vote.
bool Moves(const DominantMotion& found, float scale, ImagePoint place) {
  struct Voter {
    int squared_distance = INT32_MAX;
    bool still = false;
  } nearest[kVoters];
  // The inliers go first and a later match must be strictly nearer to displace one, which is how
  // they win ties. Places left unfilled count as not still, so with fewer than four inliers
  // everything moves.
  for (const bool still : {true, false}) {
    for (const _VDMatch& match : still ? found.inliers : found.others) {
      Voter voter{SaturateCast((SourceOf(match) * scale - place).SquaredLength()), still};
      int i = kVoters;
      // Keeps `nearest` sorted by distance: farther voters shift up one place and the last drops
      // out.
      for (; i > 0 && voter.squared_distance < nearest[i - 1].squared_distance; --i) {
        if (i < kVoters) nearest[i] = nearest[i - 1];
      }
      if (i < kVoters) nearest[i] = voter;
    }
  }
  return std::ranges::count(nearest, true, &Voter::still) < kMajority;
}

}  // namespace

int PaintMotionMask(const DominantMotion& found, MaskRecipe recipe, Plane mask, int threads) {
  if (!HasSamples(mask)) return 0;
  const OwnedPlane across = NewPlane(mask.width, mask.height);
  if (!across) return -1;

  const int side = recipe.block;
  std::atomic<int> moving = 0;
  ForEachRange(DivideRoundingUp(mask.height, side), threads, [&](Range rows) {
    for (int y = rows.first * side; y <= rows.last * side; y += side) {
      for (int x = 0; x < mask.width; x += side) {
        // Blocks at the right and bottom edges are cut to the mask, so `moving` counts real
        // pixels: a width of 10 with blocks of 4 gives 4, 4 and 2.
        const FbRect block{x, y, std::min(side, mask.width - x), std::min(side, mask.height - y)};
        const bool moves = Moves(found, recipe.scale, {float(x), float(y)});
        FillPlane(mask.Crop(block), moves ? recipe.level : 0);
        if (moves) moving += block.width * block.height;
      }
    }
  });
  vdBoxFilterHorizontal(mask, across.view(), recipe.smoothing, threads);
  vdBoxFilterVertical(across.view(), mask, recipe.smoothing, threads);
  return moving;
}

void ApplyMotionMask(ConstPlane mask, int top, Plane weights) {
  if (!HasSamples(mask) || top < 1) return;
  const MaskScale to_mask(mask.width, weights.width);
  for (int y = 0; y < weights.height && to_mask(y) < mask.height; ++y) {
    for (int x = 0; x < weights.width; ++x) {
      // With `top` 16, a mask of 4 and a weight of 8 leave 12 * 8 / 16 = 6 of trust, so the weight
      // becomes 10. The division rounds trust down.
      const int trust = (top - mask.ClampedAt(to_mask(x), to_mask(y))) * (top - weights.At(x, y));
      weights.At(x, y) = ClampToByte(top - trust / top);
    }
  }
}

}  // namespace vxcam::superphoto
