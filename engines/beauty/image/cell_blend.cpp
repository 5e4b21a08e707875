#include "engines/beauty/image/cell_blend.h"

#include "engines/beauty/image/jobs.h"
#include "engines/common/numeric.h"

namespace vxcam::beauty {
namespace {

constexpr int kSamplesPerJob = 1 << 18;

// A map along one row of a channel. Positions count the channel's samples.
class MapRow {
 public:
  MapRow(const CellMap& map, const Channel& channel, int y)
      : row_(map.samples, map.cell, (y << channel.shift_y) - map.origin.y),
        origin_(map.origin.x),
        shift_(channel.shift_x) {}

  bool IsZero(int x, int count) const { return row_.IsZero(Pixel(x), Pixel(x + count - 1)); }
  void CopyTo(uint8_t* out, int x, int count) const { row_.CopyTo(out, Pixel(x), count, shift_); }

 private:
  int Pixel(int x) const { return (x << shift_) - origin_; }

  UpsampledRow row_;
  int origin_;
  int shift_;
};

// The bytes between the samples are written back too, which lets the stores be whole vectors.
template <int kStep>
void BlendInterleaved(CellRun run, FunctionRef<void(CellRun)> blend) {
  uint8_t lanes[kStep][CellRun::kLongest];
  const int last = run.count - 1;
  for (int i = 0; i < last; ++i) {
    for (int k = 0; k < kStep; ++k) lanes[k][i] = run.samples[i * kStep + k];
  }
  lanes[0][last] = run.samples[last * kStep];
  blend({lanes[0], run.weights, run.values, run.count});
  for (int i = 0; i < last; ++i) {
    for (int k = 0; k < kStep; ++k) run.samples[i * kStep + k] = lanes[k][i];
  }
  run.samples[last * kStep] = lanes[0][last];
}

void BlendRow(Channel channel, int y, int first, int end, const CellMap& weights,
              const CellMap& values, FunctionRef<void(CellRun)> blend) {
  const MapRow weight_row(weights, channel, y);
  uint8_t run_weights[CellRun::kLongest];
  uint8_t run_values[CellRun::kLongest];
  for (int x = first; x < end; x += CellRun::kLongest) {
    const CellRun run = {&channel.At(x, y), run_weights, run_values,
                         std::min(end - x, CellRun::kLongest)};
    if (weight_row.IsZero(x, run.count)) continue;
    weight_row.CopyTo(run_weights, x, run.count);
    if (values.samples) MapRow(values, channel, y).CopyTo(run_values, x, run.count);
    if (channel.step == 1) blend(run);
    if (channel.step == 2) BlendInterleaved<2>(run, blend);
    if (channel.step == 4) BlendInterleaved<4>(run, blend);
  }
}

// `indices` may be the samples themselves.
void MoveTowardTable(CellRun run, const uint8_t* indices, const ByteTable& table) {
  uint8_t targets[CellRun::kLongest];
  for (int i = 0; i < run.count; ++i) targets[i] = table[indices[i]];
  for (int i = 0; i < run.count; ++i) {
    const int weight = run.weights[i];
    run.samples[i] = uint16_t(targets[i] * weight + run.samples[i] * (kOneQ8 - weight)) >> 8;
  }
}

}  // namespace

void BlendCells(Channel channel, FbRect rect, const CellMap& weights, const CellMap& values,
                FunctionRef<void(CellRun)> blend) {
  const auto column = [&](int x) { return DivideRoundingUp(x, 1 << channel.shift_x); };
  const auto row = [&](int y) { return DivideRoundingUp(y, 1 << channel.shift_y); };
  const int left = column(std::max({rect.x, weights.origin.x, values.origin.x, 0}));
  const int top = row(std::max({rect.y, weights.origin.y, values.origin.y, 0}));
  const int right = std::min(column(Right(rect)), channel.width);
  const int bottom = std::min(row(Bottom(rect)), channel.height);
  if (left >= right || top >= bottom) return;

  const int rows_per_job = DivideRoundingUp(kSamplesPerJob, right - left);
  FbRunJobs(DivideRoundingUp(bottom - top, rows_per_job), [&](int job) {
    const int first = top + job * rows_per_job;
    for (int y = first; y < std::min(first + rows_per_job, bottom); ++y) {
      BlendRow(channel, y, left, right, weights, values, blend);
    }
    return kFbOk;
  });
}

void FbLutBlendMasked(const YccView& picture, FbRect rect, const YccTables& tables,
                      const CellMap& weights) {
  const auto blend = [&](Channel channel, const ByteTable& table) {
    if (table == kIdentityTable) return;
    BlendCells(channel, rect, weights, {},
               [&](CellRun run) { MoveTowardTable(run, run.samples, table); });
  };
  blend(picture.y, tables.y);
  blend(picture.cb, tables.cb);
  blend(picture.cr, tables.cr);
}

FbStatus FbCellBlendLut(Component component, const FbImage& image, const CellMap& weights,
                        const CellMap& indices, FbRect rect, const ByteTable& table) {
  if (!IsRetouchFormat(image.format)) return kFbUnsupported;
  if (!FbImageIsValid(&image) || !FbRectInside(rect, image.width, image.height) ||
      IsEmpty(weights.samples.bounds()) || IsEmpty(indices.samples.bounds())) {
    return kFbBadArgument;
  }
  BlendCells(ComponentOf(image, component), rect, weights, indices,
             [&](CellRun run) { MoveTowardTable(run, run.values, table); });
  return kFbOk;
}

}  // namespace vxcam::beauty
