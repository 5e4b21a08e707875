// Reading a coarse map at full resolution.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::beauty {

// log2 of the pixels that one map sample covers. The sample lies on its cell's top left pixel.
struct CellSize {
  int shift_x;
  int shift_y;
};

// One pixel row of the map's bilinear enlargement, truncated. Beyond the last sample it is level.
class UpsampledRow {
 public:
  UpsampledRow(ConstPlane map, CellSize cell, int y)
      : above_(map.ClampedRow(y >> cell.shift_y)),
        below_(map.ClampedRow((y >> cell.shift_y) + 1)),
        last_(map.width - 1),
        cell_(cell),
        down_(y & ((1 << cell.shift_y) - 1)) {}

  int operator[](int x) const {
    const int column = x >> cell_.shift_x;
    return Between(Column(column), Column(column + 1), x - (column << cell_.shift_x));
  }

  // Pixels 0 ... width - 1.
  void CopyTo(uint8_t* out, int width) const { CopyTo(out, 0, width, 0); }

  // `count` pixels, 2^step_shift apart, from pixel `first`. Far faster than reading each.
  void CopyTo(uint8_t* out, int first, int count, int step_shift) const;

  // True when the samples that the pixels first ... last depend on are all 0.
  bool IsZero(int first, int last) const;

 private:
  int Column(int column) const {
    const int at = std::min(column, last_);
    return (above_[at] << cell_.shift_y) + down_ * (below_[at] - above_[at]);
  }
  int Between(int left, int right, int across) const {
    return ((left << cell_.shift_x) + across * (right - left)) >> (cell_.shift_x + cell_.shift_y);
  }
  template <int kShift>
  void Enlarge(uint8_t* out, int first, int count) const;

  const uint8_t* above_;
  const uint8_t* below_;
  int last_;
  CellSize cell_;
  int down_;
};

}  // namespace vxcam::beauty
