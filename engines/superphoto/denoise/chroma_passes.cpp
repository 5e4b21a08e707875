// The passes gather their inputs into short rows without gaps or edges, and filter those sixteen
// pixels at a time.
#include "engines/superphoto/denoise/chroma_passes.h"

#include "engines/common/numeric.h"
#include "engines/superphoto/denoise/chroma_means.h"
#include "engines/superphoto/denoise/cross_runs.h"

namespace vxcam::superphoto {
namespace {

enum Channel { kLuma, kU, kV, kChannels };

constexpr uint8_t kWideMaskByte = 5;
static_assert(kRunLength % kLanes == 0);
// The largest total of a mean, where every sample weighs the most in all three channels.
constexpr int kLargestTotal = 1 + kCrossPoints * CrossWeights::kMaxWeight *
                                      CrossWeights::kMaxWeight * CrossWeights::kMaxWeight;
static_assert(kLargestTotal <= 1 << 21, "within the range of ChromaMeans");

// One pixel from each of up to kRunLength neighbouring cells.
struct Runs {
  CrossRuns crosses[kChannels];
  Run own[kChannels];
  Run mask;
};

// The filtered U and V of a run's pixels.
struct NewRuns {
  Run u;
  Run v;
};

int LumaRatio(const ChromaPass& pass) { return pass.luma_guide.width / pass.guide.u.width; }

// The unfiltered pixels of row y, `dx` to the right of the grid's columns.
void GatherOwn(const ChromaPass& pass, int y, int dx, Strip cells, Runs& runs) {
  const int ratio = LumaRatio(pass);
  Gather(pass.luma_guide.ClampedRow(ratio * y) + ratio * dx, 2 * ratio, cells, runs.own[kLuma]);
  Gather(pass.guide.u.Row(y) + dx, 2, cells, runs.own[kU]);
  Gather(pass.guide.v.Row(y) + dx, 2, cells, runs.own[kV]);
}

using RunWeights = CrossRuns[kChannels];

void Weigh(const ChromaPass& pass, const Runs& runs, int count, RunWeights& weights) {
  for (int channel = 0; channel < kChannels; ++channel) {
    for (int i = 0; i < count; i += kLanes) {
      CrossLanes samples;
      for (int k = 0; k < kCrossPoints; ++k) samples[k] = LoadBytes(&runs.crosses[channel][k][i]);
      const ByteVector own = LoadBytes(&runs.own[channel][i]);
      const CrossLanes normal = pass.weights[channel].Of(samples, own);
      for (int k = 0; k < kCrossPoints; ++k) StoreBytes(normal[k], &weights[channel][k][i]);
      if (!HasSamples(pass.mask)) continue;

      const CrossLanes wide = pass.wide_weights[channel].Of(samples, own);
      const auto is_wide = LoadBytes(&runs.mask[i]) >= kWideMaskByte;
      for (int k = 0; k < kCrossPoints; ++k) {
        StoreBytes(is_wide ? wide[k] : normal[k], &weights[channel][k][i]);
      }
    }
  }
}

// The unfiltered pixel counts once.
void FilterRuns(const ChromaPass& pass, int count, const Runs& runs, NewRuns& filtered) {
  count = AlignUp(count, kLanes);
  RunWeights weights;
  Weigh(pass, runs, count, weights);

  int32_t totals[kRunLength], u_sums[kRunLength], v_sums[kRunLength];
  for (int i = 0; i < count; ++i) {
    int32_t total = 1, u = runs.own[kU][i], v = runs.own[kV][i];
    for (int k = 0; k < kCrossPoints; ++k) {
      const int32_t weight =
          uint16_t(weights[kU][k][i] * weights[kV][k][i]) * uint16_t(weights[kLuma][k][i]);
      total += weight;
      u += weight * runs.crosses[kU][k][i];
      v += weight * runs.crosses[kV][k][i];
    }
    totals[i] = total;
    u_sums[i] = u;
    v_sums[i] = v;
  }
  // Apart from the loop above, so that it is vectorised even where floats are not; where they are
  // not, the means come from integer vectors.
  const ChromaSums sums{u_sums, v_sums, totals};
  if constexpr (simd::kFloatLoopsStayScalar) {
    ChromaMeans(sums, count, filtered.u, filtered.v);
  } else {
    ChromaMeansPlainly(sums, 0, count, filtered.u, filtered.v);
  }
}

// Stores the two pixels of each of `count` cells in turn, and the left one alone of `left_only`
// more, from the cells' left and right columns.
void Interleave(const Run& left, const Run& right, int count, int left_only, uint8_t* row) {
  for (int i = 0; i < count; ++i) {
    row[2 * i] = left[i];
    row[2 * i + 1] = right[i];
  }
  for (int i = count; i < count + left_only; ++i) row[2 * i] = left[i];
}

// Calls body(y, cells, runs) with the crosses and the mask bytes of the cells gathered.
template <typename Body>
void ForEachGatheredRun(const ChromaPass& pass, Range rows, const Body& body) {
  const ConstGrid grids[] = {{pass.luma_source, 2 * LumaRatio(pass)}, pass.source.u, pass.source.v};
  const CrossShape shape = CrossShape::For(pass.guide.u, pass.spacing);
  Runs runs{};
  ForEachRun(rows, pass.guide.u.width, pass.mask, [&](int y, Strip cells, const uint8_t* mask) {
    std::copy_n(mask, cells.width, runs.mask);
    for (int channel = 0; channel < kChannels; ++channel) {
      GatherCrosses(grids[channel], shape, y, cells, runs.crosses[channel]);
    }
    body(y, cells, runs);
  });
}

}  // namespace

void vdDenoiseChromaGridPass(const ChromaPass& pass, UvPair<Grid> destination, Range rows) {
  NewRuns filtered;
  ForEachGatheredRun(pass, rows, [&](int y, Strip points, Runs& runs) {
    GatherOwn(pass, 2 * y, 0, points, runs);
    FilterRuns(pass, points.width, runs, filtered);
    Scatter(filtered.u, points, destination.u.step, destination.u.Row(y));
    Scatter(filtered.v, points, destination.v.step, destination.v.Row(y));
  });
}

// Both columns of a row of cells are filtered before the row is stored whole, so that the stores
// run along it.
void vdDenoiseChromaFinalPass(const ChromaPass& pass, UvPair<Plane> destination, Range rows) {
  const ConstPlane picture = pass.guide.u;
  NewRuns columns[2];
  ForEachGatheredRun(pass, rows, [&](int row, Strip cells, Runs& runs) {
    for (int y = 2 * row; y < std::min(2 * row + 2, picture.height); ++y) {
      int filled[2];
      for (int dx = 0; dx < 2; ++dx) {
        filled[dx] = std::min(cells.width, GridExtent(picture.width - dx) - cells.x);
        GatherOwn(pass, y, dx, {cells.x, filled[dx]}, runs);
        FilterRuns(pass, filled[dx], runs, columns[dx]);
      }
      const int left_only = filled[0] - filled[1];
      Interleave(columns[0].u, columns[1].u, filled[1], left_only,
                 destination.u.Row(y) + 2 * cells.x);
      Interleave(columns[0].v, columns[1].v, filled[1], left_only,
                 destination.v.Row(y) + 2 * cells.x);
    }
  });
}

}  // namespace vxcam::superphoto
