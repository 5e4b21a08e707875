// The luma denoiser's passes over the grid.
#include <random>

#include "engines/superphoto/denoise/luma_passes.h"
#include "engines/superphoto/denoise/region.h"
#include "engines/superphoto/denoise/shuffle.h"

namespace vxcam::superphoto {
namespace {

// Where one grid point takes its samples, in pixels. The points of a row take the sets in turn.
struct SampleSet {
  int up;
  int left;
  Offset centre;
  int right;
  int down;
  Offset reference;
};

using SampleSets = std::array<SampleSet, kPatternCount>;

// Every band draws the same sets.
SampleSets DrawSets(int spacing, bool grid_input) {
  std::minstd_rand random(Scramble(spacing));
  const auto distance = [&] {
    const int jitter = int(random() % (spacing + 1)) - spacing / 2;
    return spacing - (grid_input ? jitter / 2 * 2 : jitter);
  };
  const auto within_cell = [&] { return Offset{int(random() % 2), int(random() % 2)}; };
  SampleSets sets;
  for (SampleSet& set : sets) {
    set = {distance(), distance(), grid_input ? Offset{} : within_cell(),
           distance(), distance(), within_cell()};
  }
  return sets;
}

// One row of a pass. Near an edge, the samples that would cross it are taken on the other side.
class RowFilter {
 public:
  RowFilter(const LumaSamplePass& pass, const SampleSets& sets, int row)
      : pass_(pass), sets_(sets), row_(row), y_(2 * row), reach_(3 * pass.spacing / 2) {}

  void Run() const {
    const int width = GridExtent(pass_.guide.width);
    const int inner_first = std::min(GridExtent(reach_), width);
    const int inner_end = std::max(GridExtent(pass_.guide.width - reach_), inner_first);
    FilterEdge(0, inner_first, FirstSet(0));
    if (pass_.source.step == 1) {
      FilterInner<1>(inner_first, inner_end, FirstSet(1));
    } else {
      FilterInner<2>(inner_first, inner_end, FirstSet(1));
    }
    FilterEdge(inner_end, width, FirstSet(2));
  }

 private:
  // The samples and the reference of one point.
  struct Taps {
    const uint8_t* samples[kCrossPoints];
    const uint8_t* reference;
  };

  int FirstSet(int segment) const { return int(Scramble(3 * row_ + segment) % kPatternCount); }

  // Planes too small even for the mirrored samples repeat their edge.
  const uint8_t* Sample(int x, int y) const {
    const int unit = pass_.grid_input ? 1 : 0;
    const int step = pass_.grid_input ? pass_.source.step : 1;
    return pass_.source.plane.Row((std::clamp(y, 0, pass_.guide.height - 1) >> unit) * step) +
           (std::clamp(x, 0, pass_.guide.width - 1) >> unit) * step;
  }

  Taps TapsAt(int point, const SampleSet& set) const {
    const int x = 2 * point;
    const auto before = [&](int at, int by) { return at < reach_ ? at + by : at - by; };
    const auto after = [&](int at, int by, int end) {
      return at < end - reach_ ? at + by : at - by;
    };
    return {{Sample(x, before(y_, set.up)), Sample(before(x, set.left), y_),
             Sample(x + set.centre.x, y_ + set.centre.y),
             Sample(after(x, set.right, pass_.guide.width), y_),
             Sample(x, after(y_, set.down, pass_.guide.height))},
            &pass_.guide.ClampedAt(x + set.reference.x, y_ + set.reference.y)};
  }

  // The point `ahead` places to the right of the one that the taps belong to. The reference counts
  // once in its own mean, with nothing to pull.
  static uint8_t Filter(const LumaWeights& weights, const Taps& taps, int step, ptrdiff_t ahead) {
    Cross samples;
    for (int i = 0; i < kCrossPoints; ++i) samples[i] = taps.samples[i][ahead * step];
    const int reference = taps.reference[2 * ahead];
    return uint8_t(reference + weights.Tally(reference, {0, 1}, samples).Correction());
  }

  void FilterEdge(int first, int end, int set) const {
    uint8_t* const out = pass_.destination.Row(row_);
    for (int point = first; point < end; ++point, ++set) {
      out[point * pass_.destination.step] =
          Filter(pass_.weights, TapsAt(point, sets_[set % kPatternCount]), 0, 0);
    }
  }

  // The points of a row take the sets in turn, so each kPatternCount-th point has the same taps,
  // moved along. Set by set, the taps are worked out once and stay in registers.
  template <int kSourceStep>
  void FilterInner(int first, int end, int set) const {
    const LumaWeights& weights = pass_.weights;
    const int out_step = pass_.destination.step;
    for (int point = first; point < std::min(first + kPatternCount, end); ++point, ++set) {
      const Taps taps = TapsAt(point, sets_[set % kPatternCount]);
      uint8_t* const out = pass_.destination.Row(row_) + point * out_step;
      for (ptrdiff_t ahead = 0; ahead < end - point; ahead += kPatternCount) {
        out[ahead * out_step] = Filter(weights, taps, kSourceStep, ahead);
      }
    }
  }

  const LumaSamplePass& pass_;
  const SampleSets& sets_;
  const int row_;
  const int y_;
  const int reach_;
};

}  // namespace

void vdDenoiseLumaSamplePass(const LumaSamplePass& pass, Range rows) {
  const SampleSets sets = DrawSets(pass.spacing, pass.grid_input);
  for (int row = rows.first; row <= rows.last; ++row) RowFilter(pass, sets, row).Run();
}

}  // namespace vxcam::superphoto
