// An engine's image in the detector's terms.
#pragma once

#include <utility>

#include "engines/common/pixel_format.h"
#include "vxcam/face_detector.h"

namespace vxcam::face {

// Shares the pixels. A format that the detector does not read gets code 0, which it refuses.
inline FdImage DescribeImage(const FbImage& image) {
  constexpr std::pair<GT_FMT, FdFormat> kFormats[] = {
      {kFbFormatGray, kFdFormatGray},     {kFbFormatYuyv, kFdFormatYuyv},
      {kFbFormatUyvy, kFdFormatUyvy},     {kFbFormatRgbx, kFdFormatBgrx},
      {kFbFormatRgb, kFdFormatRgb},       {kFbFormatYuv422, kFdFormatYuv422},
      {kFbFormatYuv420, kFdFormatYuv420}, {kFbFormatNv12, kFdFormatNv12},
      {kFbFormatNv21, kFdFormatNv21}};
  FdImage described = {sizeof(FdImage), image.width, image.height, image.planes[0].stride};
  for (auto [format, code] : kFormats) {
    if (format == image.format) described.format = code;
  }
  described.pixels = PlaneCount(image.format) == 1 ? image.planes[0].data : nullptr;
  for (int i = 0; i < 3; ++i) described.planes[i] = {image.planes[i].stride, image.planes[i].data};
  return described;
}

}  // namespace vxcam::face
