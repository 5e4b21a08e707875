// Filters work through a plane in strips of columns, so that their row buffers fit on the stack
// and in the first-level cache whatever the plane's width.
#pragma once

#include <algorithm>

namespace vxcam::superphoto {

inline constexpr int kMaxStripWidth = 2048;

struct Strip {
  int end() const { return x + width; }

  int x;
  int width;
};

template <typename Body>
void ForEachStrip(Strip columns, const Body& body) {
  for (int x = columns.x; x < columns.end(); x += kMaxStripWidth) {
    body(Strip{x, std::min(kMaxStripWidth, columns.end() - x)});
  }
}

}  // namespace vxcam::superphoto
