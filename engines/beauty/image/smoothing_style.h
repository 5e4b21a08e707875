// How the skin smoothing goes about its work, read once from the settings.
#pragma once

namespace vxcam::beauty {

// The feature's first option chooses between three ways of smoothing:
//   1  guarded: each weight loses an eighth, and the blend spares what does not look like a
//      blemish, such as lashes and highlights;
//   2  plain: the weights are taken whole;
//   3  broad: gentler, at 1/sqrt(3) of the strength and with a quarter off each weight, but wider:
//      the skin is found with a narrower grey band and an opened mask, and the weights and the
//      smoothed luma are softened by a wide box rather than a 4 x 4 mean.
// The second option says whether all skin is smoothed or only that of the faces. The mode sets
// where the blend interpolates between its tiles: above a weight of 64 (mode 1) or 45 (2 and 3);
// there the guarded blend interpolates the weights too in mode 3 only, the others always.
struct SmoothingStyle {
  // From options within their ranges: the first 1 to 3, the second 1 or 2 and the mode 1 to 3.
  static constexpr SmoothingStyle Of(int first_option, int second_option, int mode) {
    const bool guarded = first_option == 1;
    return {.guarded = guarded,
            .broad = first_option == 3,
            .every_region = second_option == 2,
            .soft = !guarded || mode == 3,
            .flat_limit = mode == 1 ? 64 : 45};
  }

  bool operator==(const SmoothingStyle&) const = default;

  bool guarded;
  bool broad;
  bool every_region;  // and not only the regions that belong to a face
  bool soft;          // where the blend interpolates its targets, it interpolates the weights too
  int flat_limit;     // a tile up to this weight has one target throughout
};

}  // namespace vxcam::beauty
