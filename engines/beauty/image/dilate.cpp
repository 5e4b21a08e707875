#include "engines/beauty/image/dilate.h"

namespace vxcam::beauty {
namespace {

// Sets `covered_until` to `end_row` in every column within `radius` of a pixel of `value`.
void CoverColumns(const uint8_t* row, uint8_t value, int radius, int end_row,
                  std::span<int> covered_until) {
  const int width = int(covered_until.size());
  int done = 0;
  for (int x = 0; x < width; ++x) {
    if (row[x] != value) continue;
    const int first = std::max(x - radius, done);
    while (x < width && row[x] == value) ++x;
    done = std::min(x + radius, width);
    std::fill(covered_until.begin() + first, covered_until.begin() + done, end_row);
  }
}

}  // namespace

FbStatus FbMaskDilate(FbHeap* heap, ConstPlane source, Plane destination, int radius, uint8_t value,
                      uint8_t background) {
  const auto covered_until = HeapArray<int>::Zeroed(heap, source.width);
  if (!covered_until) return kFbNoMemory;
  radius = std::max(std::min(radius, std::max(source.width, source.height)), 0);
  // The source is read `radius` rows ahead, so a row has been read before it is overwritten.
  for (int y = -radius; y < source.height; ++y) {
    if (const int ahead = y + radius; ahead < source.height) {
      CoverColumns(source.Row(ahead), value, radius, ahead + radius + 1, covered_until.span());
    }
    if (y < 0) continue;
    std::ranges::transform(covered_until, destination.Row(y),
                           [=](int end_row) { return y < end_row ? value : background; });
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
