// How the Harris detectors pick corners: the strongest peaks of the response in each of 4 x 4
// cells, so that they spread over the image.
#pragma once

#include <optional>

#include "engines/common/function_ref.h"
#include "engines/common/rect.h"
#include "engines/superphoto/filters/separable.h"
#include "engines/superphoto/registration/points.h"

namespace vxcam::superphoto::harris {

// No response this near to a peak is greater.
inline constexpr int kPeakRadius = 3;
inline constexpr int kPeakSide = 2 * kPeakRadius + 1;

class CellPeaks {
 public:
  CellPeaks(FbRect cell, int threshold) : cell_(cell), threshold_(threshold) {}

  FbRect cell() const { return cell_; }

  // `responses` are the rows around row y, from kPeakRadius columns left of the cell to as many
  // right of it. Rows come from the top down.
  void ScanRow(int y, Window<int32_t, kPeakSide> responses);

  // Fills `corners` as far as it can, and returns how far.
  int TakeStrongest(std::span<ImagePoint> corners);

 private:
  static constexpr int kCapacity = 1000;  // later peaks are ignored

  const FbRect cell_;
  const int threshold_;
  int count_ = 0;
  int32_t scores_[kCapacity];
  int32_t places_[kCapacity];  // in the cell, row by row
};

// Has `scan` feed every row of each cell, several cells at a time, and returns the number of
// corners, or nothing if a scan returned false. A cell yields up to max_points / 16 corners, but at
// least 2, and never more than a sixteenth of the list.
std::optional<int> PickCorners(int width, int height, std::span<ImagePoint> corners, int threshold,
                               int max_points, int threads, FunctionRef<bool(CellPeaks&)> scan);

}  // namespace vxcam::superphoto::harris
