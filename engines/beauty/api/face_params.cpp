/*
 * Copies settings between the two parameter records, in both directions, from a single list of
 * field pairs. PairFields walks the list and the caller's lambda decides which side is written, so
 * the two conversions cannot disagree about which fields belong together.
 */
#include "engines/beauty/api/face_params.h"

#include "engines/beauty/context/settings.h"

namespace vxcam::beauty {
namespace {

// The record's field is always the first argument and the parameter's the second. A setting added
// to both records needs a line here; without one it is dropped in both directions and the target
// keeps its starting value.
template <typename Record, typename Params, typename Pair>
void PairFields(Record& r, Params& p, Pair pair) {
  pair(r.skin_smoothing, p.skin_smoothing.level);
  pair(r.smoothing_option_b, p.skin_smoothing.option_b);
  pair(r.smoothing_option_a, p.skin_smoothing.option_a);
  pair(r.eye_enhancement, p.eye_enhancement.level);
  pair(r.teeth_whitening, p.teeth_whitening.level);
  pair(r.skin_tone, p.skin_tone.level);
  pair(r.skin_tone_area_mode, p.skin_tone.area_mode);
  pair(r.skin_tone_curve_mode, p.skin_tone.curve_mode);
  pair(r.skin_tone_color, p.skin_tone.color);
  pair(r.eye_enlarging, p.eye_enlarging.level);
  pair(r.spot_removal, p.spot_removal.level);
  pair(r.face_reshaping, p.face_reshaping.level);
  pair(r.eye_rings, p.eye_rings.level);
  pair(r.eye_ring_style, p.eye_rings.style);
  pair(r.cheek_color, p.cheek_color.level);
  pair(r.cheek_rgb, p.cheek_color.color);
  pair(r.eyelashes, p.eyelashes.level);
  pair(r.upper_lash_style, p.eyelashes.upper_style);
  pair(r.lower_lash_style, p.eyelashes.lower_style);
  pair(r.eye_shadow, p.eye_shadow.level);
  pair(r.eye_shadow_style, p.eye_shadow.style);
  for (int i = 0; i < 3; ++i) pair(r.eye_shadow_colors[i], p.eye_shadow.colors[i]);
  pair(r.lip_color, p.lip_color.level);
  pair(r.lip_rgb, p.lip_color.color);
  pair(r.eyeliner, p.eyeliner.level);
  pair(r.eyeliner_style, p.eyeliner.style);
  pair(r.lip_liner, p.lip_liner.level);
  pair(r.lip_liner_rgb, p.lip_liner.color);
  pair(r.lip_sharpening, p.lip_sharpening.level);
  pair(r.lip_sharpening_style, p.lip_sharpening.style);
  pair(r.eye_crescent, p.eye_crescent.level);
  pair(r.red_spots, p.red_spots.level);
}

}  // namespace

FbParams ToFbParams(const SfbFaceParams& record) {
  // Parameters that have no partner in the record keep the values that BlankParams gives them.
  FbParams params = BlankParams();
  PairFields(record, params, [](const auto& from, auto& to) { to = from; });
  return params;
}

SfbFaceParams ToSfbFaceParams(const FbParams& params) {
  SfbFaceParams record;
  std::memset(&record, 0, sizeof(record));  // padding too: hosts read the record as words
  // Same argument order as above with the roles turned round: here the first one is written.
  PairFields(record, params, [](auto& to, const auto& from) { to = from; });
  return record;
}

}  // namespace vxcam::beauty
