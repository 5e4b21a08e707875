// Positions in a picture, as the range filters walk them.
#pragma once

#include <algorithm>
#include <array>

#include "vxcam/fb_types.h"

namespace vxcam::superphoto {

using Offset = FbPoint;

// Columns x0 ... x1 - 1 of rows y0 ... y1 - 1.
struct Region {
  static constexpr Region Of(FbRect r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

  constexpr Region Within(FbRect bounds) const {
    const Region limit = Of(bounds);
    return {std::max(x0, limit.x0), std::max(y0, limit.y0), std::min(x1, limit.x1),
            std::min(y1, limit.y1)};
  }

  template <typename Body>
  void ForEach(const Body& body, int step = 1) const {
    for (int y = y0; y < y1; y += step) {
      for (int x = x0; x < x1; x += step) body(x, y);
    }
  }

  int x0;
  int y0;
  int x1;
  int y1;
};

// Every `step`th pixel from -radius to +radius. Radii are not negative and the step is positive.
struct TapWindow {
  constexpr Region Around(int x, int y) const {
    return {x - radius_x, y - radius_y, x + radius_x + 1, y + radius_y + 1};
  }

  int radius_y;
  int radius_x;
  int step = 1;
};

// The parts of `region` where a window meets the picture's top, the region's own bottom, and the
// picture's left and right edges. They overlap at the corners.
constexpr std::array<Region, 4> EdgeStrips(Region region, FbRect picture, TapWindow window) {
  const auto [x0, y0, x1, y1] = region;
  const int rows = window.radius_y + 1, columns = window.radius_x + 1;
  return {{{x0, y0, x1, std::min(rows, picture.height - 1)},
           {x0, std::max(y1 - rows, 0), x1, y1},
           {x0, y0, std::min(columns, picture.width), y1},
           {std::max(picture.width - columns, 0), y0, x1, y1}}};
}

}  // namespace vxcam::superphoto
