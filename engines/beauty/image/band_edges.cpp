#include "engines/beauty/image/band_edges.h"

#include <cstring>

#include "engines/common/numeric.h"

namespace vxcam::beauty {

BandEdges::BandEdges(FbHeap* heap, ConstPlane plane, FbRect rect, int rows_per_band, int reach,
                     FbRect columns)
    : plane_(plane),
      rect_(rect),
      rows_per_band_(rows_per_band),
      reach_(reach),
      first_column_(columns.x),
      copies_(OwnedPlane::Allocate(heap, columns.width, (Bands() - 1) * 2 * reach)) {
  if (!copies_) return;
  for (int band = 1; band < Bands(); ++band) {
    const int edge = rect.y + band * rows_per_band;
    const int first = std::max(edge - reach, rect.y), end = std::min(edge + reach, Bottom(rect));
    for (int y = first; y < end; ++y) {
      std::memcpy(Copy(band, y), &plane.At(first_column_, y), size_t(columns.width));
    }
  }
}

int BandEdges::Bands() const { return DivideRoundingUp(rect_.height, rows_per_band_); }

const uint8_t* BandEdges::Row(int band, int y) const {
  const int first = rect_.y + band * rows_per_band_;
  const int end = std::min(first + rows_per_band_, Bottom(rect_));
  if (y < rect_.y || y >= Bottom(rect_) || (y >= first && y < end)) {
    return &plane_.At(first_column_, y);
  }
  return y < first ? Copy(band, y) : Copy(band + 1, y);
}

uint8_t* BandEdges::Copy(int band, int y) const {
  const int edge = rect_.y + band * rows_per_band_;
  return copies_.view().Row((band - 1) * 2 * reach_ + y - (edge - reach_));
}

}  // namespace vxcam::beauty
