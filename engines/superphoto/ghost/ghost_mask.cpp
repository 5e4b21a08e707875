/*
 * Compares a frame with a reference and overwrites the frame with a soft mask of where the two
 * disagree. The ghost mask builders work through MaskSteps: Compare reads the frame and leaves
 * smoothed differences in the work area, Mark turns them into a hard mask, Close joins and widens
 * the marks, and SoftenEdges blurs them. The order matters, because no comparison can follow once
 * the frame holds a mask, and the labelling destroys the differences. vdBuildDifferenceMask stands
 * apart: it allocates its own planes and adds marks to a separate mask.
 */
#include "engines/superphoto/ghost/ghost_mask.h"

#include <cstdlib>

#include "engines/common/numeric.h"
#include "engines/superphoto/filters/blur3x3.h"
#include "engines/superphoto/filters/box.h"
#include "engines/superphoto/filters/gauss.h"
#include "engines/superphoto/ghost/labelling.h"
#include "engines/superphoto/ghost/mask_morphology.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "engines/superphoto/runtime/parallel.h"
#include "engines/superphoto/runtime/rejection.h"

namespace vxcam::superphoto {
namespace {

// A mask marks a ghost with the level that leaves the frame out, and falls to 0 over soft edges.
// Broad masks rise higher: the merge takes any level above the full rejection as that, so the frame
// stays out over more of their wider edges.
constexpr uint8_t kMaskValue = kFullRejection;
// Softening leaves about half the level on a straight edge. That is 8 here and 10 for the band,
// both still above the full rejection of 5, while a mask of 5 drops to between 2 and 3.
constexpr uint8_t kBroadMaskValue = 16;
constexpr uint8_t kBroadBandMaskValue = 20;
static_assert(std::min(kBroadMaskValue, kBroadBandMaskValue) > kFullRejection);
constexpr uint8_t BandMaskValue(GhostMode mode) {
  return mode == GhostMode::kBroad ? kBroadBandMaskValue : kMaskValue;
}

// How far from kNoDifference a pixel must be to be marked, and a wide area to be counted.
constexpr int kMarkThreshold = 10;
constexpr int kScoreThreshold = 2;

// The score table does not see pixels brighter than this.
constexpr int kBrightestScored = 220;

// Marks grow by one window and shrink by a smaller one: neighbours join, and a margin remains.
struct Closing {
  int grow;
  int shrink;
};
// Growing by 27 adds 13 pixels on each side and shrinking by 17 takes 8 back, so a margin of 5
// remains. Marks at x = 100 and 127 grow to 87..113 and 114..140, meet, and shrink to 95..132 as
// one.
constexpr Closing kUsualClosing{27, 17};
constexpr Closing kBroadPairsClosing{27, 12};

// The differences that lie further than a threshold from kNoDifference.
class Outliers {
 public:
  // Holds the smallest distance that counts, in a byte. Threshold 10 gives 11, so 139 and 117 are
  // outliers and 138 is not. A negative threshold gives 0, which accepts every value; 128 or more
  // gives 129, which no byte can reach.
  explicit Outliers(int threshold)
      : nearest_(uint8_t(std::clamp<int>(threshold, -1, kNoDifference) + 1)) {}

  bool Contains(uint8_t difference) const {
    return uint8_t(std::max(difference, kNoDifference) - std::min(difference, kNoDifference)) >=
           nearest_;
  }

 private:
  uint8_t nearest_;
};

int CountOutliers(ConstPlane differences, Outliers outliers) {
  constexpr int kBlock = 240;  // its count fits a byte, so sixteen pixels are counted at once
  int count = 0;
  for (int y = 0; y < differences.height; ++y) {
    for (int x = 0; x < differences.width; x += kBlock) {
      const uint8_t* const block = differences.Row(y) + x;
      const int size = std::min(kBlock, differences.width - x);
      uint8_t in_block = 0;
      for (int i = 0; i < size; ++i) in_block += outliers.Contains(block[i]);
      count += in_block;
    }
  }
  return count;
}

void MarkRow(const uint8_t* differences, Outliers outliers, uint8_t value, uint8_t* __restrict mask,
             int width) {
  for (int x = 0; x < width; ++x) mask[x] = outliers.Contains(differences[x]) ? value : 0;
}

template <typename Difference>
void CompareRow(const uint8_t* reference, const uint8_t* frame, Difference difference,
                uint8_t* __restrict out, int width) {
#pragma GCC unroll 4
  for (int x = 0; x < width; ++x) out[x] = difference(reference[x], frame[x]);
}

void FillOutside(Plane plane, FbRect inside, uint8_t value) {
  for (int y = 0; y < plane.height; ++y) {
    const bool crosses = y >= inside.y && y < Bottom(inside);
    uint8_t* const row = plane.Row(y);
    std::fill(row, row + (crosses ? inside.x : 0), value);
    // A row that misses the rectangle gets an empty first span, and this one then covers its full
    // width.
    std::fill(row + (crosses ? Right(inside) : 0), row + plane.width, value);
  }
}

FbRect InteriorOf(_VDRect rect, FbRect bounds) {
  // Raising the far corner to 0 before subtracting keeps a hugely negative coordinate from
  // overflowing.
  return AreaInside({rect.x0, rect.y0, std::max(rect.x1, 0) - 2, std::max(rect.y1, 0) - 2}, bounds);
}

_VDRect WholeOf(ConstPlane plane) { return {0, 0, plane.width, plane.height}; }

// The steps that the mask builders are made of, on one frame and two planes of the work area.
class MaskSteps {
 public:
  using Blur = void (*)(ConstPlane, Plane, int);

  // `work` is split into two planes of the frame's size, one right after the other. Neither is
  // initialised here, so differences() means nothing before the first Compare.
  MaskSteps(ConstPlane reference, Plane frame, _VDRect rect, uint8_t* work, int threads)
      : reference_(reference),
        frame_(frame),
        interior_(InteriorOf(rect, frame.bounds())),
        scratch_(work, frame.width, frame.height),
        differences_(scratch_.Row(frame.height), frame.width, frame.height),
        threads_(std::max(threads, 1)) {}

  FbRect interior() const { return interior_; }
  Plane scratch() const { return scratch_; }
  Plane differences() const { return differences_; }

  // A fraction of the shorter side, in pixels.
  int Window(float fraction) const {
    return SaturateCast(fraction * float(std::min(frame_.width, frame_.height)));
  }

  float Score(int pixels) const {
    // The early 0 also avoids dividing by zero for an empty frame. The divisor is the whole plane,
    // even when only a small rectangle was compared.
    return pixels ? float(pixels) / float(frame_.width * frame_.height) : 0;
  }

  // Leaves the smoothed difference(reference, frame) in differences().
  template <typename Difference>
  void Compare(Difference difference, Blur blur) const {
    const ConstPlane reference = reference_.Crop(interior_), frame = frame_.Crop(interior_);
    const Plane out = scratch_.Crop(interior_);
    ForEachRange(out.height, threads_, [&](Range rows) {
      for (int y = rows.first; y <= rows.last; ++y)
        CompareRow(reference.Row(y), frame.Row(y), difference, out.Row(y), out.width);
    });
    // The blur reads the whole plane, so the surroundings must hold kNoDifference and not whatever
    // the work area held before.
    FillOutside(scratch_, interior_, kNoDifference);
    blur(scratch_, differences_, threads_);
  }
  void CompareByTable(const GhostDiffTable& table, Blur blur) const {
    Compare([&table](uint8_t reference, uint8_t frame) { return table[reference][frame]; }, blur);
  }

  // Writes the whole mask, so earlier contents need no clearing. The mask may be scratch() or the
  // frame, but not differences(), which is being read.
  void Mark(int threshold, uint8_t value, Plane mask) const {
    const Plane in = differences_.Crop(interior_), out = mask.Crop(interior_);
    for (int y = 0; y < in.height; ++y)
      MarkRow(in.Row(y), Outliers(threshold), value, out.Row(y), in.width);
    FillOutside(mask, interior_, 0);
  }

  // `value` must be the one that the marks were made with. Growing spreads only pixels equal to
  // it, and shrinking treats every other level as background, so a wrong value would erase the
  // mask.
  void Close(Closing closing, uint8_t value) const {
    vdMaskGrow(frame_, closing.grow, value, threads_);
    vdMaskShrink(frame_, closing.shrink, value, threads_);
  }

  // The source may be the frame itself: the horizontal pass has finished with it before the
  // vertical one writes there. The contents of scratch() are lost, those of differences() are
  // kept.
  void BoxMeanIntoFrame(ConstPlane source, int window) const {
    vdBoxFilterHorizontal(source, scratch_, window, threads_);
    vdBoxFilterVertical(scratch_, frame_, window, threads_);
  }

  void SoftenEdges(int times) const {
    for (int i = 0; i < times; ++i) {
      GaussFilterHorizontal7b(frame_, scratch_, threads_);
      GaussFilterVertical7b(scratch_, frame_, threads_);
    }
  }

 private:
  const ConstPlane reference_;
  const Plane frame_;
  const FbRect interior_;
  // Must be declared before differences_, whose address is computed from it: members are
  // initialised in the order of declaration.
  const Plane scratch_;
  const Plane differences_;
  const int threads_;
};

// Leaves the frame as it is.
int CountSolidDifferences(const MaskSteps& steps, const GhostDiffTable& table, int window,
                          int threads) {
  const auto difference = [&table](uint8_t reference, uint8_t frame) {
    return std::max(reference, frame) > kBrightestScored ? kNoDifference : table[reference][frame];
  };
  // Once the blur has run, the raw differences in scratch() are no longer needed, so the marks can
  // take their place and the frame stays intact.
  const Plane marks = steps.scratch();
  steps.Compare(difference, vdGaussBlur3x3);
  steps.Mark(kMarkThreshold, 1, marks);
  // Only areas wider than the window's share survive, and just their cores are counted. With a
  // window of 210 the size is 35, which takes 17 pixels from each side: a 40 by 40 square counts
  // as 6 by 6. The minimum of 3 matters because a size of 1 removes nothing.
  vdMaskShrink(marks, std::max(window / 6, 3), 1, threads);
  // One linear scan is enough because the rows of the work area follow each other without padding.
  return int(std::count(marks.data, marks.Row(marks.height), 1));
}

// Returns the score.
float MarkBand(const MaskSteps& steps, Plane frame, const GhostDiffTable& table, int threshold,
               GhostMode mode) {
  steps.CompareByTable(table, vdGaussBlur3x3);
  steps.Mark(threshold, BandMaskValue(mode), frame);
  // Counts from the differences and not from the mask, so later joining and widening do not raise
  // the score.
  return steps.Score(
      CountOutliers(steps.differences().Crop(steps.interior()), Outliers(threshold)));
}

void ShapeBand(const MaskSteps& steps, GhostMode mode, Closing broad_closing) {
  const bool broad = mode == GhostMode::kBroad;
  steps.Close(broad ? broad_closing : kUsualClosing, BandMaskValue(mode));
  steps.SoftenEdges(broad ? 4 : 1);
}

void MarkPairs(const PlanePairs& pairs, int threshold, FbRect area, uint8_t value, Plane mask) {
  for (int y = area.y; y < Bottom(area); ++y) {
    for (int x = area.x; x < Right(area); ++x) {
      // The samples are promoted to int, so the subtractions can go negative without wrapping.
      // Differences of 6 and 3 give 2 * 6 + 3 = 15, which a threshold of 14 marks and one of 15
      // does not. The sum never exceeds 765.
      const int distance = 2 * std::abs(pairs.p.At(x, y) - pairs.q.At(x, y)) +
                           std::abs(pairs.r.At(x, y) - pairs.s.At(x, y));
      if (distance > threshold) mask.At(x, y) = value;
    }
  }
}

}  // namespace

// The labelling comes when neither plane holds anything, so it shares their memory.
int64_t GhostWorkBytes(int width, int height) {
  // Widening before the multiplication keeps large sizes from overflowing. For 1600 by 1200 the
  // planes need 3,840,000 bytes and the labelling's 3,960,016 decides; for 4000 by 3000 the planes
  // need 24,000,000.
  return std::max<int64_t>(2 * int64_t{width} * height, vdGetBlobLabelMemorySize());
}

float vdBuildGhostMask(ConstPlane reference, Plane frame, const GhostDiffTable& table,
                       const GhostDiffTable* score_table, _VDRect rect, uint8_t* work,
                       GhostMode mode, int threads) {
  const MaskSteps steps(reference, frame, rect, work, threads);
  const int window = steps.Window(0.07f);
  // Has to run first: it needs the original frame, and the comparison below replaces the
  // differences it leaves behind.
  int ghosted = score_table ? CountSolidDifferences(steps, *score_table, window, threads) : 0;

  steps.CompareByTable(table, vdGaussBlur3x3Scalar);
  if (mode == GhostMode::kScored && !score_table) {
    // Averaging over the window lets broad, faint changes count and hides isolated ones: a
    // difference of 30 must fill about a tenth of the window to move the mean by the 3 levels
    // needed. Mark then overwrites this image completely.
    steps.BoxMeanIntoFrame(steps.differences(), window);  // the frame has served its purpose
    ghosted = CountOutliers(frame, Outliers(kScoreThreshold));
  }

  const bool broad = mode == GhostMode::kBroad;
  const uint8_t value = broad ? kBroadMaskValue : kMaskValue;
  steps.Mark(kMarkThreshold, value, frame);
  // Size 2 removes marks one pixel wide and leaves wider ones whole. Size 5 removes those up to 4
  // wide and trims 2 pixels from each side of the rest. It must precede Close, which would grow
  // specks into patches.
  vdMaskShrink(frame, broad ? 5 : 2, value, threads);
  steps.Close(broad ? Closing{window, window / 2} : kUsualClosing, value);
  // Reuses `work` and so destroys the differences, which have had their last use. It looks for
  // zeros in a hard mask, so it also has to come before the softening.
  vdLabelBlobs(frame, value, work);
  if (broad) steps.BoxMeanIntoFrame(frame, window / 2);
  steps.SoftenEdges(1);
  return steps.Score(ghosted);
}

float vdBuildGhostMaskBandRect(ConstPlane reference, Plane frame, _VDRect rect,
                               const GhostDiffTable& table, int threshold, uint8_t* work,
                               GhostMode mode, int threads) {
  const MaskSteps steps(reference, frame, rect, work, threads);
  const float score = MarkBand(steps, frame, table, threshold, mode);
  const int window = steps.Window(0.035f);
  ShapeBand(steps, mode, {window, window / 2});
  return score;
}

float vdBuildGhostMaskBand(ConstPlane reference, Plane frame, const GhostDiffTable& table,
                           int threshold, uint8_t* work, GhostMode mode, int threads) {
  return vdBuildGhostMaskBandRect(reference, frame, WholeOf(reference), table, threshold, work,
                                  mode, threads);
}

float vdBuildGhostMaskPlanesRect(ConstPlane reference, Plane frame, _VDRect rect,
                                 const GhostDiffTable& table, int threshold, int pair_threshold,
                                 uint8_t* work, const PlanePairs& pairs, GhostMode mode,
                                 int threads) {
  const MaskSteps steps(reference, frame, rect, work, threads);
  const float score = MarkBand(steps, frame, table, threshold, mode);
  // Falls between marking and shaping, so that these marks are joined and softened with the
  // others. The same value is needed for Close to recognise them.
  MarkPairs(pairs, pair_threshold, steps.interior(), BandMaskValue(mode), frame);
  ShapeBand(steps, mode, kBroadPairsClosing);
  return score;
}

float vdBuildGhostMaskPlanes(ConstPlane reference, Plane frame, const GhostDiffTable& table,
                             int threshold, int pair_threshold, uint8_t* work,
                             const PlanePairs& pairs, GhostMode mode, int threads) {
  return vdBuildGhostMaskPlanesRect(reference, frame, WholeOf(reference), table, threshold,
                                    pair_threshold, work, pairs, mode, threads);
}

bool vdBuildDifferenceMask(ConstPlane a, ConstPlane b, Plane mask, int threshold, float offset,
                           float bias, int threads) {
  const OwnedPlane raw_plane = NewPlane(a.width, a.height);
  const OwnedPlane smooth_plane = NewPlane(a.width, a.height);
  // Checked before the mask is touched, so a failure leaves it as it was.
  if (!raw_plane || !smooth_plane) return false;
  const Plane raw = raw_plane.view(), smooth = smooth_plane.view();

  // The limit keeps one wild pixel from marking its neighbours through the smoothing.
  const int limit = std::min(16 * std::clamp(threshold, 0, 255) / 3 + 1, 127);
  const auto difference = [=](uint8_t first, uint8_t second) {
    const int level = SaturateCast((kNoDifference - offset + first) - (second - bias));
    // Threshold 10 gives a limit of 16 * 10 / 3 + 1 = 54 and a range of 73 to 182. From threshold
    // 24 on the limit is 127, and the range is the full 0 to 255.
    return uint8_t(std::clamp(level, kNoDifference - 1 - limit, kNoDifference + limit));
  };
  for (int y = 0; y < a.height; ++y)
    CompareRow(a.Row(y), b.Row(y), difference, raw.Row(y), a.width);
  vdGaussBlur3x3(raw, smooth, threads);

  const Outliers outliers(threshold);
  // Leaves out the outermost pixels, whose 3 by 3 neighbourhood is not wholly inside the plane.
  for (int y = 1; y < a.height - 1; ++y) {
    for (int x = 1; x < a.width - 1; ++x) {
      if (outliers.Contains(smooth.At(x, y))) mask.At(x, y) = 1;
    }
  }
  // Widens the marks by one pixel on each side, including any pixels that were already 1 when the
  // call began.
  vdMaskGrow(mask, 3, 1, threads);
  return true;
}

}  // namespace vxcam::superphoto
