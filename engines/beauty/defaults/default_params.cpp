/*
 * Suggests parameters for each face by starting from fixed base values and overwriting them in
 * steps: age and gender, then landmarks, then measured skin brightness and texture. Later steps
 * win, so their order decides the result, and a step that cannot measure leaves the earlier value
 * standing. When the cache holds analyses, a last pass sets to 0 the features that a face's entry
 * is not ready for, or that its size or eyes rule out. The entry is looked up by face id, or by
 * position plus one for anonymous faces.
 */
#include "engines/beauty/defaults/default_params.h"

#include "engines/beauty/analysis/plausibility.h"
#include "engines/beauty/context/outcome.h"
#include "engines/beauty/defaults/face_shape.h"
#include "engines/beauty/defaults/skin_measures.h"
#include "engines/beauty/geometry/face_records.h"
#include "engines/beauty/geometry/points.h"
#include "engines/common/monotone_curve.h"

namespace vxcam::beauty {
namespace {

// By the eyes' Q10 openness; halved, it is the level of eye enlarging.
constexpr CurvePoint kFemaleOpenness[] = {{0, 1}, {256, 43}, {512, 150}, {768, 80}, {1024, 12}};
constexpr CurvePoint kMaleOpenness[] = {{0, 0}, {256, 8}, {512, 100}, {768, 54}, {1024, 8}};
// 1025 entries, so that an openness of exactly 1024 still has one.
constexpr auto kFemaleEnlarging = CurveTable<uint8_t, 1025>(kFemaleOpenness);
constexpr auto kMaleEnlarging = CurveTable<uint8_t, 1025>(kMaleOpenness);

bool IsFemale(const FbFace& face) { return face.gender_code == kFbGenderFemale; }
bool IsMale(const FbFace& face) { return face.gender_code == kFbGenderMale; }
bool HasLandmarks(const FbFace& face) { return face.landmarks && face.landmark_count > 0; }

FbParams BaseParams() {
  constexpr FbRgb kPeach = {254, 140, 107}, kPink = {254, 107, 140}, kBlush = {253, 113, 113};
  FbParams p = BlankParams();
  // The whole record is assigned, so its size is passed back in; a 0 there would make UnpackParams
  // treat the feature as absent.
  p.skin_smoothing = {p.skin_smoothing.size, 50, 3, 1};
  p.skin_tone = {p.skin_tone.size, 60, 1, 2, kPeach};
  p.cheek_color = {p.cheek_color.size, 15, kBlush};
  p.eye_enhancement.level = 100;
  p.teeth_whitening.level = 50;
  p.spot_removal.level = 80;
  p.face_reshaping.level = 20;
  p.eye_crescent.level = 80;
  p.red_spots.level = 65;
  // UnpackParams refuses style 0 once eye rings are on, and BlankParams leaves it at 0.
  p.eye_rings.style = 1;
  std::ranges::fill(p.eye_shadow.colors, kPink);
  p.lip_color.color = kPink;
  p.lip_liner.color = kPeach;
  return p;
}

void AdaptToAgeAndGender(const FbFace& face, FbParams& p) {
  if (IsFemale(face)) {
    p.cheek_color.level = 50;
    p.red_spots.level = 90;
    p.eye_crescent.level = 150;
  } else if (IsMale(face)) {
    p.eye_enhancement.level = 150;
    p.cheek_color.level = p.eye_crescent.level = 0;
  }
  // Tested apart from the branches above: a girl keeps their cheek level of 50 and also gets
  // smoothing 40 and reshaping 10 here.
  if (IsMale(face) || face.age_code == kFbAgeChild) {
    p.skin_smoothing.level = 40;
    p.face_reshaping.level = 10;
  }
}

// The mean of both eyes' height over width, doubled, in Q10. Plausible eyes have a width.
int EyeOpenness(const Landmarks& upright) {
  int sum = 0;
  for (Eye eye : kBothEyes) {
    const auto [upper, lower, derived] = SlotsOf(eye);
    // Two lid gaps are added, hence the doubling. Gaps of 10 and 10 over a width of 40 give 20 /
    // 40, or 512 in Q10, where both curves have their highest point.
    const int height = Distance(upright[upper[1]], upright[lower[1]]) +
                       Distance(upright[upper[2]], upright[lower[2]]);
    sum += RatioQ10(height, Distance(upright[upper.front()], upright[upper.back()]));
  }
  return std::clamp(sum / 2, 0, kOneQ10);
}

void AdaptToLandmarks(const FbFace& face, Size image, FbParams& p) {
  if (!HasLandmarks(face)) {
    p.eye_enlarging.level = IsFemale(face) ? 50 : IsMale(face) ? 25 : 0;
    return;
  }
  const Landmarks landmarks = LoadLandmarks(face);
  const Landmarks upright = FbFaceUprightLandmarks(face, landmarks);
  if (face.age_code == kFbAgeAdult && IsBroadFace(face)) p.face_reshaping.level = 50;
  // The plausibility test must come before EyeOpenness, which divides by the eye width. A face
  // that fails it keeps level 0 from the base values.
  if ((IsFemale(face) || IsMale(face)) && LandmarksArePlausible(face, landmarks, image)) {
    p.eye_enlarging.level =
        (IsFemale(face) ? kFemaleEnlarging : kMaleEnlarging)[EyeOpenness(upright)] / 2;
  }
}

// The darker the skin, the more it is lightened.
FbStatus AdaptToSkinLuma(FbHeap* heap, const FbImage& image, const FbFace& face, FbParams& p) {
  if (!HasLandmarks(face) || !(IsFemale(face) || IsMale(face))) return kFbNothingDone;
  SkinLuma skin;
  if (FbStatus status = MeasureSkinLuma(heap, image, face, &skin)) return status;
  // Works on sums, so no mean is rounded on the way. With 10 pixels summing to 1500, falling(100,
  // 100, 200) has a span of 1000 and takes off 60 * 500 / 1000, giving 70.
  const auto falling = [&](int top_level, int from_luma, int to_luma) {
    const int64_t span = (to_luma - from_luma) * skin.count;
    return top_level - (top_level - 40) *
                           std::clamp<int64_t>(skin.sum - from_luma * skin.count, 0, span) / span;
  };
  p.skin_tone.level = IsFemale(face) ? falling(100, 100, 200) : falling(80, 50, 170);
  return kFbOk;
}

// The rougher the skin, the more it is smoothed.
FbStatus AdaptToSkinTexture(FbHeap* heap, const FbImage& image, const FbFace& face, FbParams& p) {
  if (!IsFemale(face) && !IsMale(face) && face.age_code != kFbAgeChild) return kFbNothingDone;
  int roughness;
  if (FbStatus status = MeasureRoughness(heap, image, face, &roughness)) return status;
  // Roughness 125 gives 50 + 30 * 75 / 150 = 65, or 32 for a male face. The range is 50 to 80,
  // halved for males.
  const int level = 50 + 30 * std::clamp(roughness - 50, 0, 150) / 150;
  p.skin_smoothing.level = IsMale(face) ? level / 2 : level;
  return kFbOk;
}

// What the pipeline would leave out of this face, for its size or that of its eyes.
FeatureMask FeaturesOutOfReach(const FbFace& given, Size image, const Settings& settings) {
  constexpr FeatureMask kSkin = MaskOf(kFbSkinSmoothing, kFbSkinTone);
  constexpr FeatureMask kWithEyes = MaskOf(
      kFbEyeEnhancement, kFbTeethWhitening, kFbEyeEnlarging, kFbSpotRemoval, kFbFaceReshaping,
      kFbEyeRings, kFbCheekColor, kFbEyelashes, kFbEyeCrescent, kFbRedSpots);
  const Size space = EvenSizeWithin(image, kFaceSpaceLimit);
  const FbFace face = FbCopyScaledFace(given, ScaleQ10::Between(image, space));
  // Judged in face space: a 4000 x 3000 image becomes 1024 x 768, where a face under 64 pixels is
  // too small.
  const bool too_small = !settings.keep_small_faces &&
                         std::max(face.rect.width, face.rect.height) < space.longer_side() / 16;
  if (too_small || !FaceFits(face, space)) return kSkin | kWithEyes;
  return std::ranges::all_of(face.eyes, IsUsableEyeSquare) ? 0 : kWithEyes;
}

FbStatus SuggestForFace(FbHeap* heap, const FbImage& image, const FbFace& face, FbParams& params) {
  params = BaseParams();
  AdaptToAgeAndGender(face, params);
  // The measurements below need a face inside the image. One that does not fit still leaves with
  // the values set so far.
  if (!FaceFits(face, {image.width, image.height})) return kFbBadArgument;
  AdaptToLandmarks(face, {image.width, image.height}, params);
  Outcome outcome;
  outcome.Add(AdaptToSkinLuma(heap, image, face, params));
  outcome.Add(AdaptToSkinTexture(heap, image, face, params));
  return outcome.failed() ? outcome.status() : kFbOk;
}

}  // namespace

FbStatus SuggestParams(FbHeap* heap, const Settings& settings, const FaceCache& cache,
                       const FbImage& image, Faces faces, std::span<FbParams> params) {
  const bool anonymous = AreAnonymous(faces);
  FbStatus overall = kFbOk;
  for (size_t i = 0; i < faces.size(); ++i) {
    const FbStatus status = SuggestForFace(heap, image, faces[i], params[i]);
    if (overall != kFbNoMemory) overall = status;
    if (cache.empty()) continue;
    const FbFaceCache* entry =
        status == kFbBadArgument ? nullptr : cache.Find(anonymous ? int(i) + 1 : faces[i].id);
    // No entry means a mask of 0, which turns off every feature of this face.
    KeepOnlyFeatures(
        entry ? entry->ready & ~FeaturesOutOfReach(faces[i], {image.width, image.height}, settings)
              : 0,
        params[i]);
  }
  return overall;
}

}  // namespace vxcam::beauty
