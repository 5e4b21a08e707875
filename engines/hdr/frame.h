// The engine's frames: their formats, their three components, and the ways they are cropped.
#pragma once

#include <array>

#include "engines/common/ycc_view.h"

namespace vxcam::hdr {

inline constexpr GT_FMT kAcceptedFormats[] = {kFbFormatRgb,
                                              kFbFormatBgr,
                                              kFbFormatYuv444Interleaved,
                                              kFbFormatYuv444,
                                              kFbFormatYuyv,
                                              kFbFormatUyvy,
                                              kFbFormatYuv422,
                                              kFbFormatYuv420,
                                              kFbFormatNv12,
                                              kFbFormatNv21,
                                              0};

constexpr bool IsAccepted(GT_FMT format) {
  return format != 0 && std::ranges::count(kAcceptedFormats, format) != 0;
}

// The stages work on semi-planar frames in three planes.
constexpr GT_FMT WorkingFormat(GT_FMT format) {
  return IsSemiPlanar420(format) ? GT_FMT{kFbFormatYuv420} : format;
}
constexpr bool IsWorkingFormat(GT_FMT format) {
  return IsAccepted(format) && !IsSemiPlanar420(format);
}

constexpr bool IsRgb(GT_FMT format) { return FamilyOf(format) == FormatFamily::kRgb; }
constexpr bool HasLumaPlane(GT_FMT format) {
  return PlaneCount(format) > 1 || format == kFbFormatGray;
}

// Frames beyond 1080p are sampled more sparsely.
constexpr bool IsLarge(int64_t width, int64_t height) { return width * height > 1920 * 1080; }

// log2 of the frame pixels per pixel of a merge or overlay map.
constexpr int ScaleShift(int64_t width, int64_t height) { return IsLarge(width, height) ? 4 : 2; }

constexpr int RgbLuma(int r, int g, int b) { return (77 * r + 150 * g + 29 * b) >> 8; }

// Y, U, V or R, G, B.
class Components {
 public:
  explicit Components(const FbImage& image);

  const Channel& operator[](int index) const { return channels_[index]; }

  int LumaAt(int x, int y) const {
    const auto& [first, second, third] = channels_;
    return rgb_ ? RgbLuma(first.At(x, y), second.At(x, y), third.At(x, y)) : first.At(x, y);
  }

 private:
  std::array<Channel, 3> channels_;
  bool rgb_;
};

// A frame on the heap, and the part of it that is in use.
class Frame {
 public:
  // The rows of plane 0 are padded to a multiple of four bytes.
  [[nodiscard]] FbStatus HdrImageCreate(FbHeap* heap, GT_FMT format, int width, int height);

  void Uncrop() { view = CropImage(*pixels_, bounds_); }

  FbImage view = {};

 private:
  OwnedImage pixels_;
  FbRect bounds_ = {};
};

// Between frames of one size and one format, or from a semi-planar into a planar one.
void HdrImageCopyIn(const FbImage& source, const FbImage& destination);

// The middle of `image`, at an even position.
FbRect CentredRect(const FbImage& image, int width, int height);

// The largest centred view whose maps have an even number of whole pixels each way.
FbImage CropToMapGrid(const FbImage& image, int scale_shift);

}  // namespace vxcam::hdr
