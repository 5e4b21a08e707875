// Where the 8-bit YCbCr formats keep each component.
#pragma once

#include "vxcam/fb_types.h"

namespace vxcam {

struct ComponentLayout {
  // The place of sample x within a row of the plane.
  constexpr int At(int x) const { return offset + x * step; }

  int plane;
  int offset;
  int step;  // 0: the format has no such component
};

struct YccLayout {
  ComponentLayout y, cb, cr;
};

constexpr YccLayout YccLayoutOf(GT_FMT format) {
  constexpr struct {
    GT_FMT format;
    YccLayout layout;
  } kLayouts[] = {
      {kFbFormatGray, {{0, 0, 1}, {}, {}}},
      {kFbFormatNv12, {{0, 0, 1}, {1, 0, 2}, {1, 1, 2}}},
      {kFbFormatNv21, {{0, 0, 1}, {1, 1, 2}, {1, 0, 2}}},
      {kFbFormatYuv420, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}},
      {kFbFormatYuv422, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}},
      {kFbFormatYuv444, {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}}},
      {kFbFormatYuyv, {{0, 0, 2}, {0, 1, 4}, {0, 3, 4}}},
      {kFbFormatUyvy, {{0, 1, 2}, {0, 0, 4}, {0, 2, 4}}},
      {kFbFormatYvyu, {{0, 0, 2}, {0, 3, 4}, {0, 1, 4}}},
      {kFbFormatYuv422SemiPlanar, {{0, 0, 1}, {1, 0, 2}, {1, 1, 2}}},
      {kFbFormatYuv444Interleaved, {{0, 0, 3}, {0, 1, 3}, {0, 2, 3}}},
  };
  for (const auto& entry : kLayouts) {
    if (entry.format == format) return entry.layout;
  }
  return {};
}

}  // namespace vxcam
