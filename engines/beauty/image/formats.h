// The pixel formats that the beautifier works in, and the way to one of their components.
#pragma once

#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

// What the retouch stages accept. The camera's NV21 is turned into NV12 before they run.
constexpr bool IsRetouchFormat(GT_FMT format) {
  return format == kFbFormatNv12 || format == kFbFormatYuv420 || format == kFbFormatYuv422 ||
         format == kFbFormatYuv444 || IsInterleaved422(format);
}

// What the routines that only copy samples out accept.
constexpr bool IsSampledFormat(GT_FMT format) {
  return IsRetouchFormat(format) || format == kFbFormatNv21 || format == kFbFormatGray;
}

// What the colour measurements accept.
constexpr bool IsMeasuredFormat(GT_FMT format) {
  return IsRetouchFormat(format) || format == kFbFormatYuv444Interleaved || format == kFbFormatYvyu;
}

enum class Component { kY, kCb, kCr };

// Null when the image has no sample of that component.
inline Channel ComponentOf(const FbImage& image, Component component) {
  const YccView view = YccView::Of(image);
  const Channel channel = component == Component::kY    ? view.y
                          : component == Component::kCb ? view.cb
                                                        : view.cr;
  return channel.width > 0 && channel.height > 0 ? channel : Channel{};
}

// The sample of pixel (x, y), both non-negative, or the nearest one. The last column or row of an
// odd-sized image has no chroma of its own.
inline uint8_t NearestSample(const Channel& channel, int x, int y) {
  return channel.At(std::min(x >> channel.shift_x, channel.width - 1),
                    std::min(y >> channel.shift_y, channel.height - 1));
}

inline Ycc NearestPixel(const YccView& view, int x, int y) {
  return {NearestSample(view.y, x, y), NearestSample(view.cb, x, y), NearestSample(view.cr, x, y)};
}

}  // namespace vxcam::beauty
