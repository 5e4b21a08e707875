#include "engines/face/detector/video/lighting.h"

#include "engines/face/detector/scene.h"

namespace vxcam::face {
namespace {

using enum SceneClass;

// In luma deviations: below the first a face is washed out, from the second on it is well lit.
constexpr int kFlatDeviation = 20;
constexpr int kRichDeviation = 40;
constexpr int kGlaringLevel = 150;

constexpr int kSkinPercent = 70;

SceneClass ClassOfLevel(int level) {
  return level < kVeryDarkLevel ? kVeryDark : level < kDarkLevel ? kDark : kNormal;
}

SceneClass ClassOfFace(const ColourModel& face, int scene_brightness) {
  if (face.luma_mean < kDarkLevel) return ClassOfLevel(face.luma_mean);
  if (face.luma_deviation >= kRichDeviation) return kNormal;
  if (face.luma_deviation >= kFlatDeviation) return ClassOfLevel(scene_brightness);
  return face.luma_mean > kGlaringLevel ? kSecondLook : kNormal;
}

// The strictest skin test that the face passes, if it tells.
std::optional<SkinClass> SkinOfFace(const ColourModel& face, bool mask_enabled) {
  if (face.luma_mean < kDarkLevel) return kNotSkin;
  if (!mask_enabled) return {};
  const auto [none, maybe, clear] = face.skin_counts;
  const int least = kSkinPercent * (none + maybe + clear);
  if (100 * clear > least && face.luma.high > 15) return kClearSkin;
  if (100 * (maybe + clear) > least && face.luma.high > 7) return kMaybeSkin;
  return {};
}

// The skin test lets every face through; the scene class is that of the most.
void SuitFaces(Detector& detector) {
  FdFrameStats& stats = detector.stats();
  std::optional<SkinClass> selector;
  std::array<int, size_t(kSecondLook) + 1> votes = {};
  for (const Face& face : detector.faces) {
    if (face.track.age_frames == 0 || face.miss_count != 0) continue;
    ++votes[size_t(ClassOfFace(face.colour, stats.brightness))];
    if (const std::optional<SkinClass> skin = SkinOfFace(face.colour, stats.mask_enabled)) {
      selector = std::min(*skin, selector.value_or(kClearSkin));
    }
  }
  if (selector) FdSelectMaskThreshold(detector, *selector);
  const auto votes_for = [&](SceneClass scene) { return votes[size_t(scene)]; };
  const SceneClass winner =
      std::ranges::max({kVeryDark, kDark, kSecondLook, kNormal}, {}, votes_for);
  if (votes_for(winner) > 0) stats.scene_class = winner;
}

void TryNextLighting(Detector& detector) {
  struct Lighting {
    SkinClass selector;
    SceneClass scene;
  };
  constexpr Lighting kCycle[] = {{kClearSkin, kNormal},  {kMaybeSkin, kNormal},
                                 {kClearSkin, kNormal},  {kMaybeSkin, kNormal},
                                 {kClearSkin, kNormal},  {kMaybeSkin, kSecondLook},
                                 {kNotSkin, kSecondLook}};
  Lighting next = {kNotSkin, ClassOfLevel(detector.stats().brightness)};
  if (next.scene == kNormal) {
    next = kCycle[detector.lighting_cycle];
    detector.lighting_cycle = (detector.lighting_cycle + 1) % int(std::size(kCycle));
  }
  FdSelectMaskThreshold(detector, next.selector);
  detector.stats().scene_class = next.scene;
}

}  // namespace

void AdaptLighting(Detector& detector) {
  const bool began_scan = detector.frames_since_full == 0;
  if (!detector.faces.empty()) {
    SuitFaces(detector);
    if (began_scan) detector.lighting_cycle = 0;
  } else if (began_scan) {
    TryNextLighting(detector);
  }
}

}  // namespace vxcam::face
