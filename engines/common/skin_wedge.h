// The chroma that skin can have: red leads both green and blue.
#pragma once

namespace vxcam {

// An edge of the wedge of the Cb-Cr plane that holds the chroma of skin: the line on which red
// equals another primary. In BT.601 it passes through grey, to within a hundredth of a level. Its
// value at a chroma pair, with Cr weighted 65536, is about `per_level` times the number of levels
// by which red leads that primary there.
struct SkinWedgeEdge {
  constexpr int Lead(int cb, int cr) const { return (cr << 16) + cb_weight * cb + offset; }

  // Red leads the primary by more than `level` levels.
  constexpr bool Inside(int cb, int cr, int level) const {
    return Lead(cb, cr) > per_level * level;
  }

  int cb_weight;
  int offset;  // puts grey on the line
  int per_level;
};

// R = G, the edge toward yellow: R - G = 0.344 (Cb - 128) + 2.116 (Cr - 128).
inline constexpr SkinWedgeEdge kRedOverGreen = {10656, -9752818, 30972};
// R = B, the edge toward magenta: R - B = 1.402 (Cr - 128) - 1.772 (Cb - 128).
inline constexpr SkinWedgeEdge kRedOverBlue = {-82831, 2213826, 46747};
static_assert(kRedOverGreen.Lead(128, 128) / kRedOverGreen.per_level == 0 &&
              kRedOverBlue.Lead(128, 128) / kRedOverBlue.per_level == 0);

// Red leads green and blue each by more than `level`, the chroma level of a picture (0 to 25):
// the more colourful the picture, the narrower the wedge. Both edges are always tested, so that a
// row of pixels vectorises.
constexpr bool InSkinWedge(int cb, int cr, int level) {
  const bool beyond_green = kRedOverGreen.Inside(cb, cr, level);
  const bool beyond_blue = kRedOverBlue.Inside(cb, cr, level);
  return beyond_green & beyond_blue;
}

}  // namespace vxcam
