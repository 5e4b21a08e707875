// Picks the same columns out of many rows: the horizontal half of a resize, and the merge's weight
// bytes for a strip.
#pragma once

#include <cstdint>
#include <span>

#include "engines/superphoto/sampling/strip_width.h"

namespace vxcam::superphoto::inline sampling {

class ColumnGather {
 public:
  // At most kStripWidth byte offsets into rows of `row_size` bytes.
  ColumnGather(std::span<const int> columns, int row_size);

  // picked[i] = row[columns[i]]. `picked` has room for kStripWidth bytes, and all may be written.
  void Pick(const uint8_t* row, uint8_t* picked) const;

 private:
  // Where the columns of a block lie close together, one byte shuffle picks them all.
  static constexpr int kBlock = 16;

  int count_;
  int window_;  // bytes that a block's shuffle loads; 0 when the columns are picked one by one
  int starts_[kStripWidth / kBlock];
  alignas(kBlock) uint8_t lanes_[kStripWidth];
  int columns_[kStripWidth];
};

}  // namespace vxcam::superphoto::inline sampling
