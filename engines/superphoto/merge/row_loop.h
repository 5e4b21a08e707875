// The loop behind every merge.
//
// It takes an area strip by strip and row by row, and adds one frame at a time to the row's sums.
// Every step is thus a short loop along the row, no state is kept for a frame, and the number of
// frames does not matter. A kernel is a Rule, which says where to look and how to round, and a
// policy, which says what a frame adds.
#pragma once

#include "engines/superphoto/merge/quotient.h"
#include "engines/superphoto/merge/weight_lookup.h"

namespace vxcam::superphoto::inline merge {

inline constexpr int kMaxBlockHeight = 2;

// How the reference, the last frame, moves along an output row. The engine's transforms scale and
// shift the reference without turning it, so that its y is the same all along a row and holding it
// changes nothing there; only a turned reference shows which kernels hold it.
enum class ReferencePath {
  kWarped,         // like any other frame
  kHeld,           // y keeps its value from the start of the row
  kHeldOneStepIn,  // y keeps its value from the second column
  kUnwarped,       // at the output pixel: x moves one column at a time, y is the output's row
};

// What a kernel computes; kernels.cpp says it for each.
struct Rule {
  // The output pixels that share one position in each frame, and so one weight.
  int block_width = 1;
  int block_height = 1;
  Stepping stepping;
  ReferencePath reference = ReferencePath::kWarped;
  WeightPlacement weights;
  Quotient quotient = Quotient::kExact;
};

// One frame's share of one row of a strip.
template <typename Sample>
struct FrameRow {
  int index;
  bool is_reference;  // comes last
  PlaneView<const Sample> frame;
  Track& track;
  const uint8_t* weight_bytes;  // one for each column, or null
  int x;
  int y;
  int width;
  int height;
};

template <typename Sum>
struct RowSums {
  void Clear(int width, int height) {
    std::fill_n(totals, width, 0);
    for (int row = 0; row < height; ++row) std::fill_n(weighted[row], width, 0);
  }

  alignas(16) Sum totals[kStripWidth];
  alignas(16) Sum weighted[kMaxBlockHeight][kStripWidth];
};

inline Line ReferenceLine(const Transform& transform, Range columns, int y, const Rule& rule) {
  if (rule.reference == ReferencePath::kUnwarped)
    return {{float(columns.first), double(rule.block_width)}, {float(y), 0}};
  Line line = LineOf(transform, columns, y, rule.block_width, rule.stepping);
  if (rule.reference == ReferencePath::kHeldOneStepIn) line.y.value = line.y.Next();
  if (rule.reference != ReferencePath::kWarped) line.y.step = 0;
  return line;
}

template <typename Sample, typename Sum>
class AreaMerger {
 public:
  using Policy = FunctionRef<void(const FrameRow<Sample>&, RowSums<Sum>&)>;

  AreaMerger(const WarpMergeJobOf<Sample>& job, const Area& area, const Rule& rule)
      : job_(job),
        area_(area),
        rule_(rule),
        weights_(job.weights, job.planes.frames[0].width, job.planes.frames[0].height,
                 rule.weights) {}

  void Run(Policy policy) {
    if (area_.columns.owned.empty() || area_.rows.owned.empty()) return;
    const auto [columns, rows] = std::pair(area_.columns.span, area_.rows.span);
    const int block_width = rule_.block_width;
    const int blocks = (columns.size() + block_width - 1) / block_width;
    const int blocks_per_strip = kStripWidth / block_width;
    for (int done = 0; done < blocks; done += blocks_per_strip) {
      const BlockStrip strip = {columns.first + done * block_width, done,
                                std::min(blocks - done, blocks_per_strip), block_width};
      for (int y = rows.first; y <= rows.last; y += rule_.block_height) {
        AddFrames(strip, y, policy);
        Store(strip, y);
      }
    }
  }

 private:
  void AddFrames(const BlockStrip& strip, int y, Policy policy) {
    const int last = job_.frame_count() - 1;
    const Range columns = area_.columns.span;
    const Line reference = ReferenceLine(job_.forward_grids[last][area_.cell], columns, y, rule_);
    weights_.Seek(reference, y, strip);
    sums_.Clear(strip.width(), rule_.block_height);
    for (int i = 0; i <= last; ++i) {
      track_.Trace(i == last ? reference
                             : LineOf(job_.forward_grids[i][area_.cell], columns, y,
                                      rule_.block_width, rule_.stepping),
                   strip);
      policy({i, i == last, job_.planes.frames[i], track_, weights_.BytesOf(i), strip.x, y,
              strip.width(), rule_.block_height},
             sums_);
    }
  }

  void Store(const BlockStrip& strip, int y) const {
    const Range columns = Overlap(area_.columns.owned, {strip.x, strip.x + strip.width() - 1});
    const Range rows = Overlap(area_.rows.owned, {y, y + rule_.block_height - 1});
    if (columns.empty()) return;
    const int skipped = columns.first - strip.x;
    for (int row = rows.first; row <= rows.last; ++row) {
      StoreMeans(job_, rule_.quotient, sums_.weighted[row - y] + skipped, sums_.totals + skipped,
                 columns.size(), &job_.planes.output.At(columns.first, row));
    }
  }

  const WarpMergeJobOf<Sample>& job_;
  const Area area_;
  const Rule rule_;
  WeightLookup weights_;
  Track track_;
  RowSums<Sum> sums_;
};

// `policy` is called with a FrameRow<Sample> and the RowSums<Sum> to add it to.
template <typename Sum, typename Sample>
void MergeArea(const WarpMergeJobOf<Sample>& job, const Area& area, const Rule& rule,
               typename AreaMerger<Sample, Sum>::Policy policy) {
  AreaMerger<Sample, Sum>(job, area, rule).Run(policy);
}

}  // namespace vxcam::superphoto::inline merge
