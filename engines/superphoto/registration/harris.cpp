// Streams each cell through the detector's steps, so that its rows stay in the first-level cache.
//
// The steps are those of the plane-by-plane detector, taken a row at a time: a row of the image
// gives its gradients and their products, which are smoothed across into rings that keep the last
// kTaps rows of each product. Once a ring holds the rows around a row, smoothing down it gives that
// row's tensor, and so its response, into a ring of the last kPeakSide responses; the row
// kPeakRadius above is then searched for peaks. Each value depends only on a fixed neighbourhood,
// and the same row kernels compute it from the same inputs, so the responses over a cell and the
// kPeakRadius pixels around it, and with them the corners, are those that vdHarrisGradients,
// vdHarrisProducts, vdHarrisSmoothThreePlanes and vdHarrisResponse give on whole planes.
#include "engines/superphoto/registration/harris.h"

#include "engines/common/bands.h"
#include "engines/superphoto/registration/harris_cells.h"
#include "engines/superphoto/registration/harris_rows.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {
namespace {

using namespace harris;

// The latest kRows rows of a plane.
template <int kRows>
class RowRing {
 public:
  explicit RowRing(int width) : rows_(NewPlane<int32_t>(width, kRows)) {}

  explicit operator bool() const { return bool(rows_); }
  int32_t* Row(int y) const { return rows_.view().Row(y % kRows); }

  Window<int32_t, kRows> Around(int y) const {
    Window<int32_t, kRows> window;
    for (int k = 0; k < kRows; ++k) window[k] = Row(y + k - kRows / 2);
    return window;
  }

 private:
  OwnedPlaneOf<int32_t> rows_;
};

// The responses over a cell and kPeakRadius pixels around it, row by row from the top.
class ResponseStream {
 public:
  ResponseStream(ConstPlane image, FbRect cell)
      : image_(image), left_(cell.x - kPeakRadius), width_(cell.width + 2 * kPeakRadius) {}

  bool Scan(CellPeaks& peaks) const {
    if (!gradients_ || !lines_ || !across_.xx || !across_.yy || !across_.xy || !responses_) {
      return false;
    }
    const int top = peaks.cell().y - kPeakRadius, end = Bottom(peaks.cell()) + kPeakRadius;
    // The rows that smoothing down the first row reads, but for the last.
    for (int y = top - kReach; y < top + kReach; ++y) SmoothProducts(y);
    for (int y = top; y < end; ++y) {
      SmoothProducts(y + kReach);
      Respond(y);
      const int centre = y - kPeakRadius;
      if (centre >= peaks.cell().y) peaks.ScanRow(centre, responses_.Around(centre));
    }
    return true;
  }

 private:
  void SmoothProducts(int y) const {
    const int count = width_ + 2 * kReach;
    int16_t* const gx = gradients_.view().Row(0);
    int16_t* const gy = gradients_.view().Row(1);
    GradientRun(image_.Row(y) + left_ - kReach, image_.stride, gx, gy, count);
    const auto smooth = [&](const int16_t* a, const int16_t* b, const RowRing<kTaps>& ring) {
      ProductRun(a, b, lines_.Row(0), count);
      SmoothAcross(lines_.Row(0) + kReach, ring.Row(y), width_);
    };
    smooth(gx, gx, across_.xx);
    smooth(gy, gy, across_.yy);
    smooth(gx, gy, across_.xy);
  }

  void Respond(int y) const {
    const auto smoothed = [&](const RowRing<kTaps>& ring, int line) -> const int32_t* {
      // The last 2 * kReach rows, as vdHarrisSmooth9 leaves them. To smooth down in place, it
      // stores each row smoothed across kReach rows below its own; the last kReach rows find no
      // room, and the rows whose smoothing down would read them keep the row kReach above, smoothed
      // across only. No corner lies this near the edge, but the corners above are compared with
      // these responses, and taking the same values keeps the corners those of the planes.
      if (y >= image_.height - 2 * kReach) return ring.Row(y - kReach);
      SmoothDown(ring.Around(y), lines_.Row(line), width_);
      return lines_.Row(line);
    };
    ResponseRun({smoothed(across_.xx, 0), smoothed(across_.yy, 1), smoothed(across_.xy, 2)},
                responses_.Row(y), width_);
  }

  const ConstPlane image_;
  const int left_;
  const int width_;
  const OwnedPlaneOf<int16_t> gradients_ = NewPlane<int16_t>(width_ + 2 * kReach, 2);
  const RowRing<3> lines_{width_ + 2 * kReach};
  const Tensor<RowRing<kTaps>> across_{RowRing<kTaps>(width_), RowRing<kTaps>(width_),
                                       RowRing<kTaps>(width_)};
  const RowRing<kPeakSide> responses_{width_};
};

// One row between neighbouring strips belongs to neither.
FbRect StripRect(ConstPlane image, Part strip) {
  const int rows = std::max(image.height / strip.count, 1);
  const int top = std::min(strip.index * (rows + 1), image.height);
  const int end =
      strip.index == strip.count - 1 ? image.height : std::min(top + rows, image.height);
  return {0, top, image.width, end - top};
}

}  // namespace

std::optional<int> vdDetectHarrisSingle(ConstPlane image, std::span<ImagePoint> corners,
                                        int threshold, int max_points, int threads) {
  return PickCorners(
      image.width, image.height, corners, threshold, max_points, threads,
      [&](CellPeaks& peaks) { return ResponseStream(image, peaks.cell()).Scan(peaks); });
}

std::optional<int> vdDetectHarrisStrips(ConstPlane image, std::span<ImagePoint> corners,
                                        int max_points, bool relaxed, int threads) {
  const int threshold = HarrisThreshold(relaxed);
  if (threads == 1) return vdDetectHarrisSingle(image, corners, threshold, max_points);

  struct Found {
    int top;
    int count;
    ImagePoint corners[kMaxPoints];
  };
  const HeapArray<Found> strips = NewArray<Found>(std::clamp(threads / 2, 1, kMaxBands));
  if (!strips) return std::nullopt;
  vdRunParallelOnThreads(strips.size(), [&](Part part) {
    const FbRect rect = StripRect(image, part);
    Found& found = strips[part.index];
    found.top = rect.y;
    found.count =
        vdDetectHarrisSingle(image.Crop(rect), found.corners, threshold, max_points / part.count)
            .value_or(0);
  });

  const int most = std::min(max_points, int(corners.size()));
  int total = 0;
  for (const Found& found : strips) {
    for (int i = 0; i < found.count && total < most; ++i) {
      corners[total++] = found.corners[i] + ImagePoint{0, float(found.top)};
    }
  }
  return total;
}

void vdDetectHarrisImages(std::span<const ConstPlane> images,
                          std::span<const std::span<ImagePoint>> corners, std::span<int> counts,
                          int max_points) {
  vdRunParallelOnThreads(int(images.size()), [&](Part part) {
    for (size_t i = part.index; i < images.size(); i += part.count) {
      const auto count =
          vdDetectHarrisSingle(images[i], corners[i], HarrisThreshold(false), max_points);
      if (count) counts[i] = *count;
    }
  });
}

}  // namespace vxcam::superphoto
