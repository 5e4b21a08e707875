#include "engines/beauty/analysis/eye.h"

#include <numeric>

#include "engines/beauty/analysis/eye_crop.h"
#include "engines/beauty/analysis/sclera.h"
#include "engines/beauty/image/contour_circle.h"

namespace vxcam::beauty {
namespace {

// In rows of the crop.
constexpr int kHighestPupilRow = 21;
constexpr int kBrowReach = 10;
constexpr int kLeastCutRows = 56;
constexpr int kIrisScanLead = 3;

// A lid's edge is this many times stronger than the calmest row beside it.
constexpr int kLidContrast = 5;

int DarkestMiddleRow(std::span<const int> sums) {
  const int rows = int(sums.size());
  return int(std::min_element(sums.begin() + 2 * rows / 5, sums.end() - rows / 5) - sums.begin());
}

// The uppermost clearly bright ridge above the pupil, which parts the brow from the eye.
int RowBelowBrow(std::span<const int> sums, int pupil_row) {
  const int rows = int(sums.size());
  for (int row = kBrowReach + 1; row <= pupil_row; ++row) {
    const int brightest = *std::max_element(sums.begin() + row - kBrowReach,
                                            sums.begin() + std::min(row + kBrowReach + 1, rows));
    if (sums[row] == brightest && sums[pupil_row] < sums[row] * 8 / 10) {
      return std::max(std::min(row, rows - kLeastCutRows), 0);
    }
  }
  return 0;
}

// The Sobel response summed over the columns first ... last; positive where the picture grows
// brighter downward, and 0 on its border.
int RowGradient(ConstPlane cut, int y, int first, int last) {
  if (y < 1 || y > cut.height - 2) return 0;
  const auto step = [above = cut.Row(y - 1), below = cut.Row(y + 1)](int x) {
    return below[x] - above[x];
  };
  int sum = 0;
  for (int x = std::max(first, 1); x <= std::min(last, cut.width - 2); ++x) {
    sum += step(x - 1) + 2 * step(x) + step(x + 1);
  }
  return sum;
}

// The iris and the square around it in which the lids are sought, in the cut.
struct LidWindow {
  // Of the rows first ... last, the one where the picture most clearly grows brighter (sign 1) or
  // darker (-1) downward.
  std::optional<int> Edge(int first, int last, int sign) const {
    int edge = first;
    int strongest = 0;
    int calmest = INT32_MAX / kLidContrast;
    for (int y = first; y <= last; ++y) {
      const int gradient = sign * RowGradient(cut, y, centre.x - reach, centre.x + reach);
      calmest = std::min(calmest, std::abs(gradient));
      if (gradient <= strongest) continue;
      strongest = gradient;
      edge = y;
    }
    return strongest > kLidContrast * calmest ? std::optional(edge) : std::nullopt;
  }

  // Without a clear edge a lid just touches the iris. The upper edge is that of the lashes.
  int UpperLid() const {
    const std::optional<int> lashes = Edge(centre.y - reach + 1, centre.y - 1, -1);
    return lashes ? *lashes + radius / 8 : centre.y - radius;
  }
  int LowerLid() const {
    return Edge(centre.y + 1, centre.y + reach, 1).value_or(centre.y + radius);
  }

  ConstPlane cut;
  FbPoint centre;
  int radius;
  int reach;
};

FbStatus FindLids(ConstPlane cut, const CutFrame& frame, FbEyeRecord* eye) {
  const auto [x, y] = frame.PointInCut(eye->iris_centre);
  const int radius = frame.LengthInCut(eye->iris_radius);
  const int reach = std::min({3 * radius / 2, x, cut.width - 1 - x, y, cut.height - 1 - y});
  if (reach < 1) return kFbNothingDone;
  const LidWindow window = {cut, {x, y}, radius, reach};
  eye->upper_lid = frame.RowInImage(window.UpperLid());
  eye->lower_lid = frame.RowInImage(window.LowerLid());
  return kFbOk;
}

FbStatus FindIris(ConstPlane cut, const CutFrame& frame, int pupil_row, FbEyeRecord* eye) {
  const std::optional<ScleraPeaks> whites = FindScleraPeaks(cut);
  if (!whites || !frame) return kFbNothingDone;
  const ContourSearch search = {std::max(pupil_row, kIrisScanLead), whites->left, whites->right};
  ContourCircle iris;
  if (FbStatus status = FbFitContourCircle(cut, search, &iris)) return status;
  *eye = {.region = frame.region(),
          .found = true,
          .iris_centre = frame.PointInImage(iris.centre),
          .iris_radius = frame.LengthInImage(iris.radius)};
  return kFbOk;
}

}  // namespace

FbStatus FbAnalyzeFaceJob(FbHeap* heap, Channel luma, FbRect square, int roll, FbEyeRecord* eye) {
  const Orientation orientation = OrientationOf(roll);
  OwnedPlane owned_crop;
  if (FbStatus status = SampleEye(heap, luma, square, orientation, &owned_crop)) return status;
  const ConstPlane crop = owned_crop.view();

  const auto sums = HeapArray<int>::Allocate(heap, crop.height);
  if (!sums) return kFbNoMemory;
  for (int y = 0; y < crop.height; ++y) {
    sums[y] = std::accumulate(crop.Row(y), crop.Row(y) + crop.width, 0);
  }
  const int pupil_row = DarkestMiddleRow(sums.span());
  if (pupil_row < kHighestPupilRow) return kFbNothingDone;

  const int top = RowBelowBrow(sums.span(), pupil_row);
  const ConstPlane cut = crop.Crop({0, top, crop.width, crop.height - 1 - top});
  const CutFrame frame(square, orientation, top, cut.height);
  if (FbStatus status = FindIris(cut, frame, pupil_row - top, eye)) return status;
  return FindLids(cut, frame, eye);
}

}  // namespace vxcam::beauty
