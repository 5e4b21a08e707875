#include "engines/beauty/image/dilate.h"

#include "engines/beauty/image/band_edges.h"
#include "engines/beauty/image/jobs.h"

namespace vxcam::beauty {
namespace {

// A test a sample is little work: bands this size keep the threads' hand-over small beside it.
constexpr int kSamplesPerJob = 1 << 14;

// Sets `covered_until` to `end_row` in every column within `radius` of a pixel of `value`.
void CoverColumns(const uint8_t* row, uint8_t value, int radius, int end_row,
                  std::span<int> covered_until) {
  const int width = int(covered_until.size());
  int done = 0;
  for (int x = 0; x < width; ++x) {
    if (row[x] != value) continue;
    const int first = std::max(x - radius, done);
    while (x < width && row[x] == value) ++x;
    done = std::min(x + radius, width);
    std::fill(covered_until.begin() + first, covered_until.begin() + done, end_row);
  }
}

// Rows first ... end - 1 of the destination from the source's rows that `row(y)` gives. A source
// row is read `radius` rows ahead, so that it has been read before it is overwritten in place.
template <typename SourceRow>
void DilateRows(SourceRow row, Plane destination, int first, int end, int radius, uint8_t value,
                uint8_t background, std::span<int> covered_until) {
  std::ranges::fill(covered_until, 0);
  for (int y = std::max(first - 2 * radius, -radius); y < end; ++y) {
    if (const int ahead = y + radius; ahead < destination.height) {
      CoverColumns(row(ahead), value, radius, ahead + radius + 1, covered_until);
    }
    if (y < first) continue;
    std::ranges::transform(covered_until, destination.Row(y),
                           [=](int end_row) { return y < end_row ? value : background; });
  }
}

}  // namespace

FbStatus FbMaskDilate(FbHeap* heap, ConstPlane source, Plane destination, int radius, uint8_t value,
                      uint8_t background) {
  radius = std::max(std::min(radius, std::max(source.width, source.height)), 0);
  const int rows_per_band = RowsPerJob(source.width, kSamplesPerJob);
  if (radius == 0 || rows_per_band >= source.height || 2 * radius > rows_per_band) {
    const auto covered_until = HeapArray<int>::Allocate(heap, source.width);
    if (!covered_until) return kFbNoMemory;
    DilateRows([&](int y) { return source.Row(y); }, destination, 0, source.height, radius, value,
               background, covered_until.span());
    return kFbOk;
  }

  // In bands, each reading the rows of its neighbours as they were before either began.
  const BandEdges edges(heap, source, source.bounds(), rows_per_band, radius, source.bounds());
  const auto covered_until = HeapArray<int>::Allocate(heap, kWorkerCount * source.width);
  if (!edges || !covered_until) return kFbNoMemory;
  FbRunRowJobs(source.height, rows_per_band, [&](int first, int end, int worker) {
    const int band = first / rows_per_band;
    DilateRows([&](int y) { return edges.Row(band, y); }, destination, first, end, radius, value,
               background, covered_until.span().subspan(worker * source.width, source.width));
  });
  return kFbOk;
}

}  // namespace vxcam::beauty
