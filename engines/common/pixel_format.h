// What a GT_FMT code says about the layout of an image.
#pragma once

#include "vxcam/fb_types.h"

namespace vxcam {

enum class FormatFamily { kYuv444 = 1, kYuv422, kYuv420, kGray, kRgb };

constexpr FormatFamily FamilyOf(GT_FMT format) { return FormatFamily(format >> 28); }
constexpr int PlaneCount(GT_FMT format) { return int(format >> 20 & 3) + 1; }

// log2 of the luma columns and rows that share one chroma sample.
constexpr int ChromaShiftX(GT_FMT format) {
  return FamilyOf(format) == FormatFamily::kYuv422 || FamilyOf(format) == FormatFamily::kYuv420;
}
constexpr int ChromaShiftY(GT_FMT format) { return FamilyOf(format) == FormatFamily::kYuv420; }

constexpr bool IsInterleaved422(GT_FMT format) {
  return format == kFbFormatYuyv || format == kFbFormatUyvy;
}
constexpr bool IsSemiPlanar420(GT_FMT format) {
  return format == kFbFormatNv12 || format == kFbFormatNv21;
}

// Bytes per pixel of plane 0; 0 for a code that is not in the catalogue.
int FbFormatBytesPerSample(GT_FMT format);

// Byte offsets within the chroma group of column x's pixel pair, for YUYV, UYVY and NV12 (else 0).
// A is Cb for an even x and Cr for an odd one; B is the other component.
constexpr int FbPackedChromaOffsetA(int x, GT_FMT format) {
  if (IsInterleaved422(format)) return 2 * (x & 1) + (format == kFbFormatYuyv);
  return format == kFbFormatNv12 ? x & 1 : 0;
}
constexpr int FbPackedChromaOffsetB(int x, GT_FMT format) {
  return FbPackedChromaOffsetA(x ^ 1, format);
}

}  // namespace vxcam
