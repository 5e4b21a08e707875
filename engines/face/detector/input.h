// The caller's picture, in any of the formats, becomes the one layout that the detector reads.
#pragma once

#include <optional>

#include "engines/common/plane.h"
#include "vxcam/face_detector.h"

namespace vxcam::face {

// Keeps every Q10 position and scale within 32 bits.
inline constexpr int kMaxImageSide = 32767;

// 4:2:0 of even width and height, at the resolution of the input.
class WorkImage {
 public:
  // Black. Odd sizes round down, and fail if nothing is left.
  static WorkImage Allocate(FbHeap* heap, int width, int height);

  explicit operator bool() const { return bool(rows_); }
  int width() const { return rows_.view().width; }
  int height() const { return rows_.view().height / 3 * 2; }
  FbRect bounds() const { return {0, 0, width(), height()}; }

  Plane luma() const { return rows_.view().Crop(bounds()); }
  // One Cb Cr pair for each 2 x 2 block: `width` counts bytes.
  Plane chroma() const { return rows_.view().Crop({0, height(), width(), height() / 2}); }

 private:
  OwnedPlane rows_;
};

// A full copy of the caller's record, with zero in the fields that its size does not cover; or
// nothing if it does not describe a picture that can be read.
std::optional<FdImage> ReadImageRecord(const FdImage* record);

inline bool FdImageIsValid(const FdImage* record) { return ReadImageRecord(record).has_value(); }

enum class Placement { kAtOrigin, kInPlace };

// Converts `region`, with all four fields rounded down to even. It lies inside `image`, which
// comes from ReadImageRecord, and fits `work` where it is placed. Chroma is picked, not averaged.
void FdConvert(const FdImage& image, FbRect region, const WorkImage& work, Placement placement);

}  // namespace vxcam::face
