// Non-maximum suppression and the cells' quotas.
#include "engines/superphoto/registration/harris_cells.h"

#include "engines/superphoto/registration/sort.h"

namespace vxcam::superphoto::harris {
namespace {

// Turns rows of responses into a bounded list of corners spread over the image. PickCorners gives
// each cell a CellPeaks, which the caller's scan feeds through ScanRow; TakeStrongest then writes
// the chosen peaks to that cell's own slice of the list. The slices do not overlap, so cells can
// be handled in parallel, and a last pass closes the gaps between them.
constexpr int kBorder = 8;
constexpr int kCellsAcross = 4;
constexpr int kCells = kCellsAcross * kCellsAcross;
constexpr int kLeastQuota = 2;
constexpr int kRun = 256;

FbRect CellRect(int index, int width, int height) {
  // An extent of 648 gives starts at 8, 160, 320 and 480 and an end at 640. At 16 or less, every
  // start is 8 and the cells are empty.
  const auto start = [](int cell, int extent) {
    return std::max(cell * (extent - kBorder) / kCellsAcross, kBorder);
  };
  const int column = index % kCellsAcross, row = index / kCellsAcross;
  const int x = start(column, width), y = start(row, height);
  return {x, y, start(column + 1, width) - x, start(row + 1, height) - y};
}

// For up to kRun pixels from column x of the cell.
void MarkPeaks(Window<int32_t, kPeakSide> responses, int x, int threshold,
               uint8_t* __restrict is_peak, int count) {
  // Taking the maximum down each column first lets neighbouring pixels share it: each then
  // compares 7 column tops instead of 49 responses.
  int32_t column_tops[kRun + 2 * kPeakRadius];
  for (int i = 0; i < count + 2 * kPeakRadius; ++i) {
    int32_t top = responses[0][x + i];
    for (int k = 1; k < kPeakSide; ++k) top = std::max(top, responses[k][x + i]);
    column_tops[i] = top;
  }
  const int32_t* centres = responses[kPeakRadius] + x + kPeakRadius;
  for (int i = 0; i < count; ++i) {
    int32_t top = column_tops[i];
    for (int k = 1; k < kPeakSide; ++k) top = std::max(top, column_tops[i + k]);
    // A tie also equals the top, so equal maxima close together are all marked.
    is_peak[i] = (centres[i] == top) & (top > threshold);
  }
}

}  // namespace

void CellPeaks::ScanRow(int y, Window<int32_t, kPeakSide> responses) {
  for (int start = 0; start < cell_.width; start += kRun) {
    const int count = std::min(kRun, cell_.width - start);
    uint8_t is_peak[kRun];
    MarkPeaks(responses, start, threshold_, is_peak, count);
    for (int i = 0; i < count && count_ < kCapacity; ++i) {
      const void* next = std::memchr(is_peak + i, 1, count - i);
      if (!next) break;
      // Jumps to the next marked pixel; the loop's ++i then steps past it.
      i = int(static_cast<const uint8_t*>(next) - is_peak);
      scores_[count_] = responses[kPeakRadius][start + i + kPeakRadius];
      // In a cell 100 wide, row 2 and column 5 give 205, which TakeStrongest splits again by % and
      // /.
      places_[count_++] = (y - cell_.y) * cell_.width + start + i;
    }
  }
}

int CellPeaks::TakeStrongest(std::span<ImagePoint> corners) {
  const int taken = std::min(count_, int(corners.size()));
  // Peaks that all fit stay in scan order.
  if (taken < count_) {
    vdSortDescendingIntWithIndex(std::span(scores_, count_), std::span(places_, count_));
  }
  for (int i = 0; i < taken; ++i) {
    corners[i] = {float(cell_.x + places_[i] % cell_.width),
                  float(cell_.y + places_[i] / cell_.width)};
  }
  return taken;
}

std::optional<int> PickCorners(int width, int height, std::span<ImagePoint> corners, int threshold,
                               int max_points, int threads, FunctionRef<bool(CellPeaks&)> scan) {
  // For 500 points and a list of 400, a cell may yield min(31, 25) = 25.
  const size_t quota =
      std::min<size_t>(std::max(max_points / kCells, kLeastQuota), corners.size() / kCells);
  int counts[kCells] = {};
  const bool scanned = TryForEachRange(kCells, threads, [&](Range cells) {
    for (int i = cells.first; i <= cells.last; ++i) {
      CellPeaks peaks(CellRect(i, width, height), threshold);
      if (IsEmpty(peaks.cell())) continue;
      if (!scan(peaks)) return false;
      counts[i] = peaks.TakeStrongest(corners.subspan(i * quota, quota));
    }
    return true;
  });
  if (!scanned) return std::nullopt;

  int total = 0;
  for (int i = 0; i < kCells; ++i) {
    // Moving forward in place is sound because no count exceeds the quota, so total never passes
    // the corner being read.
    for (const ImagePoint corner : corners.subspan(i * quota, counts[i])) corners[total++] = corner;
  }
  return total;
}

}  // namespace vxcam::superphoto::harris
