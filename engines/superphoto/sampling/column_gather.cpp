// Picks columns with byte shuffles, which no compiler derives from an indexed loop.
#include "engines/superphoto/sampling/column_gather.h"

#include <algorithm>

#include "engines/common/numeric.h"
#include "engines/superphoto/runtime/byte_vector.h"

namespace vxcam::superphoto::inline sampling {
namespace {

// A lane is a byte's offset within its block's window. With a 32-byte window, lanes 0 to 15 come
// from the first load and 16 to 31 from the second, so lane 18 is byte 2 of the second.
template <int kWindow>
void PickBlocks(const uint8_t* row, const int* starts, const uint8_t* lanes, int blocks,
                uint8_t* picked) {
  for (int block = 0; block < blocks; ++block) {
    const uint8_t* window = row + starts[block];
    const ByteVector wanted = LoadBytes(lanes + block * sizeof(ByteVector));
    ByteVector bytes = Shuffle(LoadBytes(window), wanted);
    if constexpr (kWindow > sizeof(ByteVector)) {
      bytes = wanted < uint8_t{sizeof(ByteVector)}
                  ? bytes
                  : Shuffle(LoadBytes(window + sizeof(ByteVector)), wanted);
    }
    StoreBytes(bytes, picked + block * sizeof(ByteVector));
  }
}

}  // namespace

ColumnGather::ColumnGather(std::span<const int> columns, int row_size)
    : count_(int(columns.size())) {
  const int padded = AlignUp(count_, kBlock);
  int reach = 0;
  // Repeating the last column fills the final block without widening its span.
  for (int i = 0; i < padded; ++i) columns_[i] = columns[std::min(i, count_ - 1)];
  for (int i = 0; i < padded; i += kBlock) {
    const auto [low, high] = std::minmax_element(columns_ + i, columns_ + i + kBlock);
    starts_[i / kBlock] = *low;
    reach = std::max(reach, *high - *low + 1);
  }

  // The widest block sets the window for all: a block with columns 3 to 20 spans 18 bytes and
  // needs 32.
  window_ = AlignUp(reach, kBlock);
  if (window_ > std::min(2 * kBlock, row_size)) window_ = 0;
  if (window_ == 0) return;
  for (int i = 0; i < padded; ++i) {
    int& start = starts_[i / kBlock];
    // Near the row's end the window moves back so that its load stays inside. With 100-byte rows
    // and a 16-byte window, a block starting at 90 loads from 84, and column 95 becomes lane 11.
    start = std::min(start, row_size - window_);
    lanes_[i] = uint8_t(columns_[i] - start);
  }
}

void ColumnGather::Pick(const uint8_t* __restrict row, uint8_t* __restrict picked) const {
  const int count = count_;
  const int blocks = DivideRoundingUp(count, kBlock);
  // Whole blocks are stored, so up to 15 bytes past `count` are written.
  if (window_ == kBlock) return PickBlocks<kBlock>(row, starts_, lanes_, blocks, picked);
  if (window_ == 2 * kBlock) return PickBlocks<2 * kBlock>(row, starts_, lanes_, blocks, picked);
  for (int i = 0; i < count; ++i) picked[i] = row[columns_[i]];
}

}  // namespace vxcam::superphoto::inline sampling
