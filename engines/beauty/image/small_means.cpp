#include "engines/beauty/image/small_means.h"

#include <optional>

#include "engines/beauty/image/band_edges.h"
#include "engines/beauty/image/integral.h"
#include "engines/beauty/image/jobs.h"

namespace vxcam::beauty {
namespace {

constexpr int kBorder = 9;

// The 4 x 4 window of a row reaches two rows above it and one below.
constexpr int kReachAbove = 2;
// Bands of at least so many samples, and so few that the copies of the rows where they meet take
// little beside the plane.
constexpr int kSamplesPerBand = 1 << 14;
constexpr int kMostBands = 16;

// Rows are filtered a few bands at a time, after their reports: where the host asks to stop, only
// the rows reported so far are done.
constexpr int kBandsPerRound = 2 * kWorkerCount;

void Mean4x4Row(const uint32_t* top, const uint32_t* bottom, uint8_t* __restrict row, int width) {
  for (int x = kBorder; x < width - kBorder; ++x) {
    row[x] = uint8_t(WindowSum(top, bottom, x - 2, x + 2) / 16);
  }
}

}  // namespace

void FbVerticalMean5(ConstPlane source, Plane destination) {
  for (int y = 2; y < source.height - 2; ++y) {
    uint8_t* __restrict out = destination.Row(y);
    for (int x = 0; x < source.width; ++x) {
      uint16_t sum = 0;
      for (int k = -2; k <= 2; ++k) sum += source.At(x, y + k);
      out[x] = uint8_t(sum / 5);
    }
  }
}

// Rows first ... end - 1 of band `band`, from the rows as they were before any band began.
void Mean4x4Rows(IntegralRing& ring, const BandEdges* edges, int band, Plane plane, int first,
                 int end) {
  const int top = first - kReachAbove;
  ring.Clear();
  for (int y = first; y < end; ++y) {
    while (ring.rows_added() < y + 2 - top) {
      const int row = top + ring.rows_added();
      ring.Add(edges ? edges->Row(band, row) : plane.Row(row));
    }
    Mean4x4Row(ring.Row(y - 2 - top), ring.Row(y + 2 - top), plane.Row(y), plane.width);
  }
}

FbStatus FbBoxMean4x4(FbHeap* heap, Plane plane, RowProgress progress) {
  const FbRect rows = {0, kBorder, plane.width, std::max(plane.height - 2 * kBorder + 1, 0)};
  const int64_t area = int64_t{plane.width} * rows.height;
  const int rows_per_band =
      RowsPerJob(plane.width, int(std::max<int64_t>(kSamplesPerBand, area / kMostBands)));
  const bool in_bands = rows_per_band < rows.height;
  std::optional<BandEdges> edges;
  if (in_bands) edges.emplace(heap, plane, rows, rows_per_band, kReachAbove, plane.bounds());
  std::optional<IntegralRing> rings[kWorkerCount];
  for (std::optional<IntegralRing>& ring : rings) {
    if (!ring.emplace(heap, plane.width, 4)) return kFbNoMemory;
    if (!in_bands) break;
  }
  if (edges && !*edges) return kFbNoMemory;

  const auto filter = [&](int first, int end) {
    if (!in_bands) return Mean4x4Rows(*rings[0], nullptr, 0, plane, first, end);
    FbRunRowJobs(end - first, rows_per_band, [&](int top, int bottom, int worker) {
      const int band = (first - rows.y + top) / rows_per_band;
      Mean4x4Rows(*rings[worker], &*edges, band, plane, first + top, first + bottom);
    });
  };
  const int round_rows = in_bands ? kBandsPerRound * rows_per_band : std::max(rows.height, 1);
  for (int y = 0; y < plane.height;) {
    const bool filtered = y >= rows.y && y < Bottom(rows);
    const int end = filtered ? std::min(y + round_rows, Bottom(rows)) : y + 1;
    for (int row = y; row < end; ++row) {
      if (!progress.Cancelled(row, plane.height)) continue;
      if (filtered) filter(y, row + 1);
      return kFbCancelled;
    }
    if (filtered) filter(y, end);
    y = end;
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
