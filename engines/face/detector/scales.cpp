/*
 * Plans how a picture is scanned: the face sizes to look for, the steps between windows, and the
 * grid of places they give. Sizes come in pairs of neighbours, matching the two scales at which a
 * window is voted on, and are listed from the largest face down. The larger faces go to the large
 * window and the rest to the small one.
 */
#include "engines/face/detector/scales.h"

#include "engines/face/detector/cascade/window.h"
#include "engines/face/detector/geometry.h"

namespace vxcam::face {
namespace {

// About 90 percent: a picture 480 pixels high allows faces up to 432.
constexpr int kLargestFaceQ10 = 922;  // of the shorter side

// From one size to the next.
constexpr int kLargeGrowthQ10 = 1126;
constexpr int kSmallGrowthQ10 = 1134;
constexpr int kSmallShrinkQ10 = 925;

// The scale, per pixel of the smallest face, of one more size below it.
constexpr int kLastLargeScaleQ10 = 43330;
constexpr int kLastSmallScaleQ10 = 67659;

// Where the small model takes over from the large one.
constexpr int kLargestSmallFace = 18;

}  // namespace

ScaleList::ScaleList(const Settings& settings, int width, int height)
    : min_face_size_(std::max<uint32_t>(settings.min_face_size, kSmallWindow)),
      max_face_size_(MulQ10(std::min(width, height), kLargestFaceQ10)) {
  if (settings.max_face_size != 0)
    max_face_size_ = std::min(max_face_size_, settings.max_face_size);
  // Limits that cross leave the list without pairs.
  if (min_face_size_ > max_face_size_) return;
  // When even the largest face is smaller than the large window, the small model covers the whole
  // range by itself.
  if (max_face_size_ < kLargeWindow) {
    AddGrowing(kSmallWindow, min_face_size_, kSmallGrowthQ10, kLastSmallScaleQ10);
  } else {
    AddGrowing(kLargeWindow, std::max<uint32_t>(min_face_size_, kLargeWindow), kLargeGrowthQ10,
               kLastLargeScaleQ10);
    AddSmallFaces();
  }
}

// Pairs are formed from the small end, so a largest size without a partner is left out.
void ScaleList::AddGrowing(int window_size, uint32_t smallest, int growth_q10, int last_scale_q10) {
  int second = MulQ10(smallest, last_scale_q10);
  // From a smallest face of 100 the sizes run to about 110 and 121. The first pair is 100 with the
  // extra size below it, and the next is 121 with 110.
  for (uint32_t size = smallest; size <= max_face_size_;) {
    pairs_[count_++] = {window_size, FdScaleForSide(size, window_size), second};
    size = MulQ10(size, growth_q10);
    second = FdScaleForSide(size, window_size);
    size = MulQ10(size, growth_q10);
  }
  // Reverses everything listed so far, so it must come before AddSmallFaces appends its pairs,
  // which already run downward.
  std::ranges::reverse(pairs());
}

void ScaleList::AddSmallFaces() {
  const int smallest = MulQ10(min_face_size_, kSmallShrinkQ10);
  for (int size = kLargestSmallFace;;) {
    const int next = MulQ10(size, kSmallShrinkQ10);
    // Lets the second size fall one step below the smallest face. With a smallest face of 18 the
    // limit is 16, so the pair of 18 and 16 is added, and the next, starting at 14, is not.
    if (next < smallest) return;
    pairs_[count_++] = {kSmallWindow, FdScaleForSide(size, kSmallWindow),
                        FdScaleForSide(next, kSmallWindow)};
    size = MulQ10(next, kSmallShrinkQ10);
  }
}

ScanSteps ScanSteps::For(const Settings& settings, int longer_side) {
  int coarse = settings.video() ? 7 : 5;
  int fine = settings.video() ? 4 : 1;
  if (longer_side < kSmallFrameSide) {
    const int ratio_q10 = longer_side * kOneQ10 / kSmallFrameSide;
    coarse = std::max(MulQ10(coarse, ratio_q10), 2);
    fine = std::max(MulQ10(fine, ratio_q10), 2);
  }
  // The first 40 points of bias bring the fine step down to 1, the next 40 the coarse step.
  const auto tighten = [](int step, int bias) {
    // At a bias of 20 a fine step of 4 becomes 4 - 60 / 40 = 3. At 60 it is 1, and a coarse step
    // of 7 has come down to 4. A negative bias changes nothing.
    return step + (1 - step) * std::clamp(bias, 0, 40) / 40;
  };
  fine = tighten(fine, settings.effort_bias);
  coarse = tighten(coarse, settings.effort_bias - 40);
  return {.coarse = coarse, .fine = fine, .scan = coarse, .refine = std::min(coarse, 2)};
}

FbPoint HalfMargin(const Variant& variant, int side) {
  // At least 1, since a distance of 0 would let a window vote again as its own neighbour.
  return {std::max(MulQ10(side, variant.horizontal_margin_q10) / 2, 1),
          std::max(MulQ10(side, kVerticalMarginQ10) / 2, 1)};
}

// Keeps a margin and one more pixel free on each side, which leaves room for the neighbours. A
// region 200 wide from 0, with side 40, margin 4 and step 7, starts at 5, ends at 155 and has 149
// / 7 = 21 columns. A region too small for the window gets 0.
WindowGrid::WindowGrid(const Variant& variant, FbRect region, int side, int least_step)
    : margin{std::max(MulQ10(side, variant.horizontal_margin_q10), 2),
             std::max(MulQ10(side, kVerticalMarginQ10), 2)},
      step{std::max(least_step, margin.x), std::max(least_step, margin.y)},
      start{region.x + 1 + margin.x, region.y + 1 + margin.y},
      end{Right(region) - 1 - side - margin.x, Bottom(region) - 1 - side - margin.y},
      columns(std::max(end.x - start.x - 1, 0) / step.x),
      rows(std::max(end.y - start.y - 1, 0) / step.y) {}

// Counts by the first scale of the pair, where each window is tried; the second is visited only
// around windows that pass.
int FdCountWindows(const Variant& variant, int step, const ScalePair& pair, FbRect region) {
  return WindowGrid(variant, region, MulQ10(pair.window_size, pair.first), step).windows();
}

}  // namespace vxcam::face
