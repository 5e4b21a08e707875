#include "engines/beauty/image/small_means.h"

#include "engines/beauty/image/integral.h"

namespace vxcam::beauty {
namespace {

constexpr int kBorder = 9;

void Mean4x4Row(const uint32_t* top, const uint32_t* bottom, uint8_t* __restrict row, int width) {
  for (int x = kBorder; x < width - kBorder; ++x) {
    row[x] = uint8_t(WindowSum(top, bottom, x - 2, x + 2) / 16);
  }
}

}  // namespace

void FbVerticalMean5(ConstPlane source, Plane destination) {
  for (int y = 2; y < source.height - 2; ++y) {
    uint8_t* __restrict out = destination.Row(y);
    for (int x = 0; x < source.width; ++x) {
      uint16_t sum = 0;
      for (int k = -2; k <= 2; ++k) sum += source.At(x, y + k);
      out[x] = uint8_t(sum / 5);
    }
  }
}

FbStatus FbBoxMean4x4(FbHeap* heap, Plane plane, RowProgress progress) {
  IntegralRing ring(heap, plane.width, 4);
  if (!ring) return kFbNoMemory;
  for (int y = 0; y < plane.height; ++y) {
    if (y >= kBorder && y <= plane.height - kBorder) {
      while (ring.rows_added() < y + 2) ring.Add(plane.Row(ring.rows_added()));
      Mean4x4Row(ring.Row(y - 2), ring.Row(y + 2), plane.Row(y), plane.width);
    }
    if (progress.Cancelled(y, plane.height)) return kFbCancelled;
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
