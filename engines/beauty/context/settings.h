// FbParams once it is checked: levels, options within their ranges, colours as Y Cb Cr.
#pragma once

#include <array>

#include "engines/beauty/image/smoothing_style.h"
#include "engines/common/ycc_view.h"
#include "vxcam/beauty.h"

namespace vxcam::beauty {

using FeatureMask = uint32_t;

template <typename... Features>
constexpr FeatureMask MaskOf(Features... features) {
  return ((FeatureMask{1} << features) | ...);
}

// Where skin tone is applied.
inline constexpr int kToneOfFaces = 1, kToneOfAllSkin = 2;

// The options of a feature that is off mean nothing.
struct Settings {
  int level(FbFeature feature) const { return levels[feature]; }
  FeatureMask enabled() const;

  std::array<uint8_t, kFbFeatureCount> levels = {};
  bool run_without_faces = false;
  bool keep_small_faces = false;

  // Guarded, faces only, mode 3.
  SmoothingStyle smoothing = SmoothingStyle::Of(1, 1, 3);
  int skin_tone_curve_mode = 1;  // 1 to 5
  int skin_tone_area_mode = kToneOfFaces;
  int eye_ring_style = 1;        // 1 to 5
  int upper_lash_style = 1;      // 1 to 6
  int lower_lash_style = 1;      // 1 to 6
  int eye_shadow_style = 1;      // 1 to 4
  int eyeliner_style = 1;        // 1 to 6
  int lip_sharpening_style = 1;  // 1 to 3
  int lip_color_style = 0;
  int lip_liner_style = 0;

  Ycc skin_tone_color = {};
  Ycc cheek_color = {};
  std::array<Ycc, 3> eye_shadow_colors = {};
  Ycc lip_color = {};
  Ycc lip_liner_color = {};
};

// The current version with every feature's record present and every level 0.
FbParams BlankParams();

// Sets the level of every feature outside `mask` to 0.
void KeepOnlyFeatures(FeatureMask mask, FbParams& params);

// Reads only the `params->size` bytes that the caller's version has. On kFbBadArgument `settings`
// is unchanged.
FbStatus UnpackParams(const FbParams* params, Settings* settings);

}  // namespace vxcam::beauty
