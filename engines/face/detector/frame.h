// What the detector derives from one picture before it looks for faces.
#pragma once

#include "engines/face/detector/cascade/window.h"
#include "engines/face/detector/histogram.h"
#include "engines/face/detector/input.h"

namespace vxcam::face {

// Also chooses the tone table.
enum class SceneClass : uint32_t { kNormal = 0, kVeryDark = 1, kDark = 2, kSecondLook = 4 };

// Median lumas below these make a scene, or a face, very dark or dark.
inline constexpr int kVeryDarkLevel = 20;
inline constexpr int kDarkLevel = 40;

// The classes of the skin mask. Summed over an area they are its skin weight.
enum SkinClass : uint8_t { kNotSkin = 0, kMaybeSkin = 1, kClearSkin = 2 };

struct FdFrameStats {
  bool dark() const {
    return scene_class == SceneClass::kVeryDark || scene_class == SceneClass::kDark;
  }
  const FdToneTable* tone() const { return FdSelectToneTable(uint32_t(scene_class)); }

  // Whether a window must show skin, and the mean weight that it then needs.
  bool gates_windows() const { return mask_enabled && mask_selector != kNotSkin; }
  int mask_threshold_q16() const { return mask_selector * skin_share_q16; }

  SceneClass scene_class = SceneClass::kNormal;
  int flat_shift = 14;  // see FdIntegrals
  LevelRange luma;      // the 1st to the 99th percentile
  int brightness = 0;   // the median of what is not black
  int dark_share_q10 = 0;
  LevelRange cb;
  LevelRange cr;
  int chroma_spread = 0;  // the root mean square distance from gray

  bool mask_enabled = false;
  SkinClass mask_selector = kNotSkin;  // the least that counts as skin
  int mask_level = 0;                  // how far clear skin lies inside the skin region, 0 ... 25
  int skin_share_q16 = 0;              // of a face

  // The mask's mean weight, at most 1: divided by the selector, halved, and as it is.
  int mask_coverage_q10 = 0;
  int half_weight_q10 = 0;
  int weight_q10 = 0;
};

struct FramePicture {
  WorkImage image;
  OwnedPlane mask;        // a SkinClass for each 2 x 2 block
  FbRect mask_rect = {};  // the pixels that the mask is current for
  FdFrameStats stats;
  int square_pre_shift = 0;  // keeps the sum of all squares within 32 bits
};

struct FrameIntegrals {
  OwnedPlaneOf<uint32_t> sums;
  OwnedPlaneOf<uint32_t> squares;
  OwnedPlaneOf<uint32_t> mask_sums;
  FbRect region = {};  // the scan region; empty until they are built
};

struct Frame {
  // All or nothing. The statistics stay, because video carries some of them over.
  [[nodiscard]] bool Allocate(FbHeap* heap, int width, int height);
  void Free();
  explicit operator bool() const { return bool(picture.image); }

  FdIntegrals View() const {
    return {integrals.sums.view(), integrals.squares.view(), integrals.region,
            picture.square_pre_shift, picture.stats.flat_shift};
  }

  FramePicture picture;
  FrameIntegrals integrals;
};

// A small plane of its own that a check resamples a face into, and then classifies windows on.
class Patch {
 public:
  static Patch Allocate(FbHeap* heap, int width, int height);
  explicit operator bool() const { return pixels_ && integrals_; }

  Plane pixels() const { return pixels_.view(); }

  // Under the same tone table and contrast rules as the picture that the pixels came from.
  FdIntegrals Integrate(const FramePicture& picture) const;

 private:
  OwnedPlane pixels_;
  OwnedPlaneOf<uint32_t> integrals_;  // the sums above the squares
};

}  // namespace vxcam::face
