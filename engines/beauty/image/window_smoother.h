// The smoothed value of a pixel and its weight, from the statistics of the window around it.
#pragma once

#include <array>

#include "engines/beauty/image/integral.h"

namespace vxcam::beauty {

// Takes rows of luma from the top. The window is 2 x 2 blocks, and the pixel is the last of its top
// left block.
class WindowSmoother {
 public:
  struct Result {
    int luma;
    int weight;  // 0 ... 128
  };

  static constexpr int kLargestBlock = 8;

  // Blocks are 8 x 8 when `large`, else 4 x 4. The weight is strength / deviation, up to 128.
  // Test the smoother before use.
  WindowSmoother(FbHeap* heap, int width, bool large, int strength);
  explicit operator bool() const { return sums_ && squares_; }

  // Add rows until row y needs no more; Mean and Smooth then refer to it.
  bool NeedsRowFor(int y) const { return rows_added() <= y + block_; }
  int rows_added() const { return origin_ + sums_.rows_added(); }
  void AddRow(const uint8_t* luma);

  // Forgets the rows added, to take rows from the one that row y needs first.
  void StartAt(int y);

  // For columns whose windows lie inside.
  int Mean(int x) const;
  Result Smooth(int x) const;

 private:
  struct Statistics {
    int mean;
    int variance;
  };

  // Of the square at `corner`, whose y counts from the window's top.
  int Sum(FbPoint corner, int side) const;
  Statistics Measure(FbPoint corner, int side_log2) const;
  Statistics MostAlikeBlocks(int left) const;

  const int block_log2_;
  const int block_;
  IntegralRing sums_;
  IntegralRing squares_;
  int origin_ = 0;                                        // the row that the rings took first
  const uint32_t* sum_rows_[2 * kLargestBlock + 1] = {};  // the window's rows of the two rings
  const uint32_t* square_rows_[2 * kLargestBlock + 1] = {};
  std::array<uint8_t, 256> weights_;  // by deviation
};

}  // namespace vxcam::beauty
