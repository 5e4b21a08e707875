#include "engines/beauty/image/box_filter.h"

#include <optional>

#include "engines/beauty/image/band_edges.h"
#include "engines/beauty/image/integral.h"
#include "engines/beauty/image/jobs.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

constexpr int kReciprocalBits = 20;

// A pass over a larger rectangle goes in bands, at most so many, and none shorter than twice the
// window's reach, so that the copies of the rows where they meet take no more than the rectangle.
constexpr int kSamplesPerBand = 1 << 15;
constexpr int kMostBands = 16;

// Beyond this a window's reciprocal has too few bits left, and finally none.
constexpr int64_t kLargestReciprocalArea = 1 << 16;

// A rounded reciprocal can take solid 255 to 256, hence the saturation.
void ScaleWindowSums(const uint32_t* top, const uint32_t* bottom, int side, uint32_t reciprocal,
                     uint8_t* __restrict means, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t sum = WindowSum(top, bottom, i, i + side);
    means[i] = uint8_t(std::min((sum * reciprocal) >> kReciprocalBits, 255u));
  }
}

int Reach(ConstPlane plane, int side) {
  return std::min(side / 2, std::max(plane.width, plane.height));
}

FbRect Reached(ConstPlane plane, FbRect rect, int reach) {
  return Intersect(
      {rect.x - reach, rect.y - reach, rect.width + 2 * reach, rect.height + 2 * reach},
      plane.bounds());
}

// The window means of a rectangle, row by row from the top. Every row of the plane that a row of
// means depends on has been read by the time it is delivered.
class WindowMeans {
 public:
  WindowMeans(FbHeap* heap, ConstPlane plane, FbRect rect, int side)
      : plane_(plane),
        rect_(rect),
        reach_(Reach(plane, side)),
        reached_(Reached(plane, rect, reach_)),
        ring_(heap, reached_.width, std::min(2 * reach_ + 1, reached_.height)),
        inverse_widths_(HeapArray<double>::Allocate(heap, rect.width)) {
    for (int i = 0; i < inverse_widths_.size(); ++i) {
      const Span columns = Columns(rect.x + i);
      inverse_widths_[i] = 1.0 / (columns.end - columns.first);
    }
  }

  explicit operator bool() const { return ring_ && inverse_widths_; }

  // Starts over on rows first ... end - 1 of the rectangle, as band `band` of `edges`.
  void Restart(int first, int end, const BandEdges* edges, int band) {
    rect_.y = first;
    rect_.height = end - first;
    reached_ = Reached(plane_, rect_, reach_);
    ring_.Clear();
    edges_ = edges;
    band_ = band;
  }

  // `means` holds rect.width values and may be the plane's own row.
  void Row(int y, uint8_t* means) {
    const int first = std::max(y - reach_, 0) - reached_.y;
    const int end = std::min(y + reach_ + 1, plane_.height) - reached_.y;
    while (ring_.rows_added() < end) ring_.Add(NextRow());
    const Band band = {ring_.Row(first), ring_.Row(end), end - first};

    const int side = 2 * reach_ + 1;
    const int64_t area = int64_t{side} * band.height;
    const int inner = std::clamp(reach_, rect_.x, Right(rect_));
    const int inner_end = std::clamp(plane_.width - reach_, inner, Right(rect_));
    if (inner == inner_end || area > kLargestReciprocalArea) {
      return Divide(band, rect_.x, Right(rect_), means);
    }
    const uint32_t doubled = (2u << kReciprocalBits) / uint32_t(area);
    const uint32_t reciprocal = (doubled + (band.height == side)) >> 1;  // whole windows round
    const int offset = Columns(inner).first;
    Divide(band, rect_.x, inner, means);
    ScaleWindowSums(band.top + offset, band.bottom + offset, side, reciprocal,
                    means + (inner - rect_.x), inner_end - inner);
    Divide(band, inner_end, Right(rect_), means);
  }

 private:
  struct Span {
    int first;
    int end;
  };
  struct Band {
    const uint32_t* top;
    const uint32_t* bottom;
    int height;
  };

  const uint8_t* NextRow() const {
    const int y = reached_.y + ring_.rows_added();
    return edges_ ? edges_->Row(band_, y) : &plane_.At(reached_.x, y);
  }

  // The window of column x, in the ring's columns.
  Span Columns(int x) const {
    return {std::max(x - reach_, 0) - reached_.x,
            std::min(x + reach_ + 1, plane_.width) - reached_.x};
  }

  // The exact truncated quotient, without the divide instruction that ARMv7 lacks: the added half
  // outweighs the rounding errors of the two inverses.
  void Divide(Band band, int first, int end, uint8_t* __restrict means) const {
    const double inverse_height = 1.0 / band.height;
    for (int x = first; x < end; ++x) {
      const Span columns = Columns(x);
      const double sum = WindowSum(band.top, band.bottom, columns.first, columns.end) + 0.5;
      means[x - rect_.x] =
          SaturateCast<uint8_t>(sum * inverse_widths_[x - rect_.x] * inverse_height);
    }
  }

  const ConstPlane plane_;
  FbRect rect_;
  const int reach_;
  FbRect reached_;
  IntegralRing ring_;
  HeapArray<double> inverse_widths_;
  const BandEdges* edges_ = nullptr;
  int band_ = 0;
};

// In bands side by side, each on its own copy of the rows that the others change.
FbStatus FilterInBands(FbHeap* heap, Plane plane, FbRect rect, int side, int rows_per_band) {
  const BandEdges edges(heap, plane, rect, rows_per_band, Reach(plane, side),
                        Reached(plane, rect, Reach(plane, side)));
  std::optional<WindowMeans> workers[kWorkerCount];
  for (std::optional<WindowMeans>& means : workers) {
    means.emplace(heap, plane, rect, side);
    if (!*means) return kFbNoMemory;
  }
  if (!edges) return kFbNoMemory;
  FbRunRowJobs(rect.height, rows_per_band, [&](int first, int end, int worker) {
    WindowMeans& means = *workers[worker];
    means.Restart(rect.y + first, rect.y + end, &edges, first / rows_per_band);
    for (int y = rect.y + first; y < rect.y + end; ++y) means.Row(y, plane.Row(y) + rect.x);
  });
  return kFbOk;
}

void BlendRow(const uint8_t* means, const uint8_t* weights, uint8_t* row, int width) {
  for (int x = 0; x < width; ++x) {
    const uint16_t mixed = uint16_t(row[x] * (255 - weights[x]) + means[x] * weights[x] + 127);
    row[x] = uint8_t((mixed * 257u) >> 16);
  }
}

}  // namespace

FbStatus FbBoxFilter(FbHeap* heap, Plane plane, FbRect rect, int side) {
  if (side < 2 || rect.width == 0 || rect.height == 0) return kFbOk;
  if (!FbRectInside(rect, plane.width, plane.height)) return kFbBadArgument;
  const int64_t area = int64_t{rect.width} * rect.height;
  const int rows_per_band =
      RowsPerJob(rect.width, int(std::max<int64_t>(kSamplesPerBand, area / kMostBands)));
  if (rows_per_band < rect.height && 2 * Reach(plane, side) <= rows_per_band) {
    return FilterInBands(heap, plane, rect, side, rows_per_band);
  }
  WindowMeans means(heap, plane, rect, side);
  if (!means) return kFbNoMemory;
  for (int y = rect.y; y < Bottom(rect); ++y) means.Row(y, plane.Row(y) + rect.x);
  return kFbOk;
}

FbStatus FbBoxFilterRepeat(FbHeap* heap, Plane plane, int side, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    if (FbStatus status = FbBoxFilter(heap, plane, side)) return status;
  }
  return kFbOk;
}

FbStatus FbBoxFilterWeighted(FbHeap* heap, Plane plane, int side, ConstPlane weights) {
  if (side < 2 || IsEmpty(plane.bounds())) return kFbOk;
  if (weights.width < plane.width || weights.height < plane.height) return kFbBadArgument;
  WindowMeans means(heap, plane, plane.bounds(), side);
  const auto row = HeapArray<uint8_t>::Allocate(heap, plane.width);
  if (!means || !row) return kFbNoMemory;
  for (int y = 0; y < plane.height; ++y) {
    means.Row(y, row.data());
    BlendRow(row.data(), weights.Row(y), plane.Row(y), plane.width);
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
