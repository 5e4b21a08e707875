/*
 * Turns the caller's versioned parameter record into checked settings, and builds or trims such
 * records for the code that suggests them. Unpacking first widens the record to the current
 * layout, then reads the levels, then the options that can be refused, and last the styles and
 * colours, which are clamped or copied. The order matters, because the strict options are read
 * only for features whose level is already known to be nonzero. All of it goes into a local copy,
 * so a refused record leaves the caller's settings as they were.
 */
#include "engines/beauty/context/settings.h"

#include <cstring>
#include <optional>

#include "engines/beauty/image/rgb.h"

namespace vxcam::beauty {
namespace {

// Pairs each feature's number with its record. The records differ in type, so `visit` must be
// generic. A feature left out here would get no size from BlankParams and no level from
// UnpackParams, and KeepOnlyFeatures would pass it by.
template <typename Visit>
void ForEachFeature(FbParams& params, Visit visit) {
  visit(kFbSkinSmoothing, params.skin_smoothing);
  visit(kFbSkinTone, params.skin_tone);
  visit(kFbTeethWhitening, params.teeth_whitening);
  visit(kFbEyeEnhancement, params.eye_enhancement);
  visit(kFbEyeEnlarging, params.eye_enlarging);
  visit(kFbSpotRemoval, params.spot_removal);
  visit(kFbFaceReshaping, params.face_reshaping);
  visit(kFbEyeRings, params.eye_rings);
  visit(kFbCheekColor, params.cheek_color);
  visit(kFbEyelashes, params.eyelashes);
  visit(kFbEyeShadow, params.eye_shadow);
  visit(kFbLipColor, params.lip_color);
  visit(kFbEyeliner, params.eyeliner);
  visit(kFbLipLiner, params.lip_liner);
  visit(kFbLipSharpening, params.lip_sharpening);
  visit(kFbEyeCrescent, params.eye_crescent);
  visit(kFbRedSpots, params.red_spots);
}

// The caller's record as the current version, with the features that it lacks absent.
std::optional<FbParams> Upgrade(const FbParams* given) {
  // The size decides how many leading bytes count. An 84-byte record is copied only up to
  // `face_reshaping`; the rest stays zero, and UnpackParams reads a record of size zero as level
  // 0. A size outside this table gives nothing.
  constexpr struct {
    uint32_t size;
    size_t meaningful_bytes;
  } kVersions[] = {{80, offsetof(FbParams, face_reshaping)},
                   {84, offsetof(FbParams, face_reshaping)},
                   {92, offsetof(FbParams, eye_rings)},
                   {192, sizeof(FbParams)}};
  uint32_t size;
  std::memcpy(&size, given, sizeof(size));
  for (const auto& version : kVersions) {
    if (version.size != size) continue;
    FbParams params = {};
    std::memcpy(&params, given, version.meaningful_bytes);
    return params;
  }
  return std::nullopt;
}

Ycc AsYcc(FbRgb color) { return ToYcc({color.r, color.g, color.b}); }

bool OneTo(int most, int value) { return value >= 1 && value <= most; }

// These options are refused when out of range, but only for a feature that is on; the mode is not
// refused: out of range it is 3. False when one is refused.
bool ReadStrictOptions(const FbParams& params, Settings& s) {
  // Both start at 1, which passes the checks below, so the options of a smoothing record that is
  // off can hold anything. Only the low byte of `option_a` counts: 0x102 reads as 2.
  int first_option = 1, second_option = 1;
  if (s.level(kFbSkinSmoothing)) {
    first_option = params.skin_smoothing.option_a & 0xff;
    second_option = params.skin_smoothing.option_b;
  }
  if (s.level(kFbSkinTone)) {
    s.skin_tone_curve_mode = params.skin_tone.curve_mode;
    s.skin_tone_area_mode = params.skin_tone.area_mode;
  }
  if (s.level(kFbEyeRings)) s.eye_ring_style = params.eye_rings.style;
  const bool smoothing = OneTo(3, first_option) && OneTo(2, second_option);
  const bool tone = OneTo(5, s.skin_tone_curve_mode) && OneTo(2, s.skin_tone_area_mode);
  if (!smoothing || !tone || !OneTo(5, s.eye_ring_style)) return false;
  const int mode = OneTo(3, params.mode) ? int(params.mode) : 3;
  s.smoothing = SmoothingStyle::Of(first_option, second_option, mode);
  return true;
}

void ReadStylesAndColors(const FbParams& params, Settings& s) {
  // A style out of range moves to the nearest end, 0 to 1 and 9 to 6, and is not refused. Records
  // that an older version lacks are zero and so end up in range too.
  s.upper_lash_style = std::clamp<int>(params.eyelashes.upper_style, 1, 6);
  s.lower_lash_style = std::clamp<int>(params.eyelashes.lower_style, 1, 6);
  s.eye_shadow_style = std::clamp<int>(params.eye_shadow.style, 1, 4);
  s.eyeliner_style = std::clamp<int>(params.eyeliner.style, 1, 6);
  s.lip_sharpening_style = std::clamp<int>(params.lip_sharpening.style, 1, 3);
  s.lip_color_style = params.lip_color.style;
  s.lip_liner_style = params.lip_liner.style;

  s.skin_tone_color = AsYcc(params.skin_tone.color);
  s.cheek_color = AsYcc(params.cheek_color.color);
  std::ranges::transform(params.eye_shadow.colors, s.eye_shadow_colors.begin(), AsYcc);
  s.lip_color = AsYcc(params.lip_color.color);
  s.lip_liner_color = AsYcc(params.lip_liner.color);
}

}  // namespace

FeatureMask Settings::enabled() const {
  FeatureMask mask = 0;
  for (int feature = 0; feature < kFbFeatureCount; ++feature) {
    if (levels[feature]) mask |= MaskOf(feature);
  }
  return mask;
}

FbParams BlankParams() {
  FbParams params = {sizeof(FbParams), kFbOptionRunWithoutFaces | kFbOptionKeepSmallFaces, 3};
  // Without its size a record would count as absent, and UnpackParams would read its level as 0.
  ForEachFeature(params, [](FbFeature, auto& record) { record.size = sizeof(record); });
  return params;
}

void KeepOnlyFeatures(FeatureMask mask, FbParams& params) {
  ForEachFeature(params, [&](FbFeature feature, auto& record) {
    if (!(mask & MaskOf(feature))) record.level = 0;
  });
}

FbStatus UnpackParams(const FbParams* given, Settings* settings) {
  std::optional<FbParams> params = given ? Upgrade(given) : std::nullopt;
  if (!params) return kFbBadArgument;

  Settings unpacked;
  bool sizes_match = true;
  ForEachFeature(*params, [&](FbFeature feature, const auto& record) {
    // Size 0 marks an absent record; any other wrong size refuses the whole call, even at level 0.
    sizes_match &= record.size == 0 || record.size == sizeof(record);
    unpacked.levels[feature] = record.size ? record.level : 0;
  });
  unpacked.run_without_faces = params->options & kFbOptionRunWithoutFaces;
  unpacked.keep_small_faces = params->options & kFbOptionKeepSmallFaces;
  const bool options_are_valid = ReadStrictOptions(*params, unpacked);
  ReadStylesAndColors(*params, unpacked);
  if (!sizes_match || !options_are_valid) return kFbBadArgument;
  *settings = unpacked;
  return kFbOk;
}

}  // namespace vxcam::beauty
