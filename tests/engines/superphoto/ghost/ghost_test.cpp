/*
 * Checks how differences between a reference plane and other frames become a ghost mask, a level
 * and a score. The fixture holds flat 400 x 300 planes, one with a brighter square, and `Measure`
 * runs the whole measurement on them. The frame passed in is overwritten by its mask, so tests
 * hand over copies and then inspect those. Later tests call the band, plane-pair and
 * difference-mask builders directly, with the fixture's table and work buffer.
 */
#include "engines/superphoto/ghost/measurement.h"
#include "engines/superphoto/runtime/parallel.h"
#include "tests/support/fault_injection.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"

namespace vxcam::superphoto {
namespace {

using test::TestPlane;

constexpr _VDRect kWhole{0, 0, 399, 299};
constexpr FbRect kSquare{150, 100, 100, 100};

// `plane` is a copy, so the shared fixture planes stay as they are. Comparing `With(mask, area,
// v)` to `mask` therefore asks whether the area already holds `v` throughout.
TestPlane With(TestPlane plane, FbRect area, uint8_t level) {
  FillPlane(plane.view().Crop(area), level);
  return plane;
}

// The pixels of the middle row that are at least `level`.
int Breadth(const TestPlane& mask, int level) {
  return int(std::ranges::count_if(mask.RowValues(150), [=](int value) { return value >= level; }));
}

class Ghosts : public testing::Test {
 protected:
  // googletest builds a new fixture for each test, so a test may rebuild the table without
  // affecting the others.
  Ghosts() { vdBuildGhostDiffTable(3, 1.8f, table_); }

  // Returns the score, and leaves the level in level_.
  float Measure(ConstPlane reference, Plane frame, GhostMode mode = GhostMode::kScored,
                _VDRect rect = kWhole, int threads = 1) {
    // -1 shows up if no score is written, since even the unscored mode is expected to store 0.
    float score = -1;
    level_ =
        vdMeasureGhosting(reference, {&frame, 1}, rect, work_, 1.8f, mode, {&score, 1}, threads)
            .value();
    return score;
  }

  const TestPlane flat_{400, 300, 60};
  const TestPlane clear_{400, 300, 0};
  const TestPlane square_ = With(flat_, kSquare, 100);
  std::vector<uint8_t> work_ = std::vector<uint8_t>(GhostWorkBytes(400, 300));
  GhostDiffTable table_;
  float level_ = 0;
};

TEST_F(Ghosts, TheTableHasItsWorkedValues) {
  EXPECT_EQ(table_[60][100], 150);
  vdBuildGhostDiffTable(4, 3, table_);
  EXPECT_EQ(table_[0][1], 129);
  EXPECT_EQ(table_[255][0], 255);
  // Entries rise above 128, the value for equal levels, whichever index is larger: here the first
  // is, in `[0][1]` the second.
  EXPECT_EQ(table_[59][49], 135);
  EXPECT_EQ(table_[200][200], 128);
}

TEST_F(Ghosts, TheLevelIsTheMedianDifferenceWithinLimits) {
  const TestPlane reference(400, 300, 49);  // whose weight is 1
  for (const auto& [first, second, level] :
       {std::tuple(49, 50, 3.f), {45, 54, 4.5f}, {9, 9, 6.f}}) {
    // The frames differ from 49 by 0 and 1, 4 and 5, or 40 each. That gives 3 as the lower limit,
    // 4.5, and 6 as the upper limit. The square covers a twelfth of the frame, too little to move
    // a median.
    TestPlane a(400, 300, first), b = With(TestPlane(400, 300, second), kSquare, 255);
    const Plane frames[] = {a, b};
    EXPECT_EQ(vdFrameDifferenceMedian(reference, frames, {5, 5, 6, 6}), 0);
    EXPECT_EQ(vdMeasureGhosting(reference, frames, kWhole, work_, 1, GhostMode::kScored, {}, 1),
              level);
  }
  EXPECT_EQ(vdMeasureGhosting(reference, {}, kWhole, work_, 1, GhostMode::kScored, {}, 1), 3);
  // A work buffer one byte short gives an empty result.
  EXPECT_FALSE(vdMeasureGhosting(reference, {}, kWhole, std::span(work_).subspan(1), 1,
                                 GhostMode::kScored, {}, 1));
}

TEST_F(Ghosts, AMovedSquareIsMaskedWithAMarginAndScored) {
  TestPlane mask = square_, unscored = square_;
  EXPECT_NEAR(Measure(flat_, mask), 0.11, 0.02);
  EXPECT_EQ(level_, 3);
  EXPECT_EQ(With(mask, kSquare, 5), mask);
  // The margin reaches at most 9 pixels beyond the square, which starts at 150, 100. At level 3 it
  // is 5 wide on either side, hence the breadth of 110.
  EXPECT_EQ(With(mask, {141, 91, 118, 118}, 0), clear_);
  EXPECT_EQ(Breadth(mask, 3), 110);

  EXPECT_EQ(Measure(flat_, unscored, GhostMode::kUnscored), 0);
  EXPECT_EQ(unscored, mask);
}

TEST_F(Ghosts, NothingIsMaskedWithoutABroadDifferenceInTheInterior) {
  // The third rectangle runs past the frame and meets just two columns of the square, 150 and 151.
  // The last one is inverted, with corners so far apart that plainly subtracting them would
  // overflow.
  const std::pair<TestPlane, _VDRect> cases[] = {{flat_, kWhole},
                                                 {With(flat_, {99, 99, 1, 1}, 190), kWhole},
                                                 {square_, {-9, -9, 151, 9999}},
                                                 {square_, {200, 150, 201, 151}},
                                                 {square_, {INT32_MAX, 0, INT32_MIN, 0}}};
  // The structured binding copies each case, because `Measure` overwrites the plane.
  for (auto [mask, rect] : cases) {
    EXPECT_EQ(Measure(flat_, mask, GhostMode::kScored, rect), 0);
    EXPECT_EQ(mask, clear_);
  }
}

TEST_F(Ghosts, OnlySmallIslandsInsideAGhostAreFilled) {
  for (const auto& [side, centre] : {std::pair(60, 5), {100, 0}}) {
    TestPlane mask = With(With(flat_, {120, 70, 160, 160}, 100), {150, 100, side, side}, 60);
    Measure(flat_, mask);
    // This point is the middle of the 60-pixel island. In the 100-pixel one it lies 30 pixels from
    // the nearest edges, clear of the margin.
    EXPECT_EQ(mask.At(180, 130), centre);
  }
}

TEST_F(Ghosts, TheBroadModeScoresSolidAreasButNotHighlights) {
  // 0.0833 is the square's share of the frame, 10,000 of 120,000 pixels. At 221 the square is
  // still masked but adds nothing to the score.
  for (const auto& [level, score] : {std::pair(100, 0.0833), {221, 0.0}}) {
    TestPlane mask = With(flat_, kSquare, level);
    EXPECT_NEAR(Measure(flat_, mask, GhostMode::kBroad), score, 0.004);
    EXPECT_EQ(level_, 4);
    EXPECT_EQ(mask.At(200, 150), 16);
    EXPECT_NEAR(Breadth(mask, 8), 108, 2);
  }
}

TEST_F(Ghosts, AreTheSameForAnyThreadCountAndOnEveryMachine) {
  const ScopedThreadPool pool(4);
  for (const auto& [width, height, checksum] :
       {std::tuple(1, 1, 84696351u), {34, 34, 3869628141u}, {322, 242, 4148301093u}}) {
    // These frames are smaller than `kWhole`, so the rectangle has to be clipped, and the 1 x 1
    // frame gets an empty patch.
    const TestPlane reference = test::TexturedPlane(width, height, 1);
    TestPlane frame = With(reference, {width / 3, height / 3, width / 4, height / 4}, 20);
    test::AddNoise(frame, 9, 2);
    for (const GhostMode mode : {GhostMode::kScored, GhostMode::kBroad}) {
      TestPlane alone = frame, shared = frame;
      EXPECT_EQ(Measure(reference, alone, mode), Measure(reference, shared, mode, kWhole, 4));
      EXPECT_EQ(alone, shared);
      if (mode == GhostMode::kScored) {
        EXPECT_EQ(test::Checksum(alone), checksum);
      }
    }
  }
}

TEST_F(Ghosts, TheBandFormsCountWhatTheyMarkByLuma) {
  const PlanePairs pairs{flat_, square_, square_, flat_};  // 120 apart inside the square
  const struct {
    GhostMode mode;
    int value, band_breadth, pairs_breadth;
  } cases[] = {{GhostMode::kScored, 5, 110, 110}, {GhostMode::kBroad, 20, 104, 116}};
  for (const auto& [mode, value, band_breadth, pairs_breadth] : cases) {
    TestPlane band = square_, tolerant = square_, by_pairs = flat_, within = flat_;
    // The table gives 150 for 60 against 100, which is 22 above 128. That exceeds a tolerance of
    // 10 but not one of 22, so the limit itself is still tolerated.
    EXPECT_FLOAT_EQ(vdBuildGhostMaskBand(flat_, band, table_, 10, work_.data(), mode, 2), 1 / 12.f);
    EXPECT_EQ(vdBuildGhostMaskBand(flat_, tolerant, table_, 22, work_.data(), mode, 2), 0);
    // The luma planes are equal and the marks come from the pairs alone, so the returned share is
    // 0 although the mask is filled.
    EXPECT_EQ(
        vdBuildGhostMaskPlanes(flat_, by_pairs, table_, 10, 119, work_.data(), pairs, mode, 2), 0);
    EXPECT_EQ(vdBuildGhostMaskPlanes(flat_, within, table_, 10, 120, work_.data(), pairs, mode, 2),
              0);
    EXPECT_EQ(band.At(200, 150), value);
    EXPECT_EQ(Breadth(band, value / 2 + 1), band_breadth);
    EXPECT_EQ(Breadth(by_pairs, value / 2 + 1), pairs_breadth);
    EXPECT_EQ(tolerant, clear_);
    EXPECT_EQ(within, clear_);
  }
}

TEST_F(Ghosts, TheDifferenceMaskAddsToWhatIsThere) {
  const TestPlane before = With(clear_, {9, 9, 1, 1}, 7);
  TestPlane mask = before;
  const TestPlane brighter = With(With(TestPlane(400, 300, 90), kSquare, 110), {50, 50, 1, 1}, 255);
  ASSERT_TRUE(vdBuildDifferenceMask(brighter, flat_, mask, 6, 40, 10, 2));
  // The overall difference of 30 goes unmarked, while 50 in the square and 195 at the dot are
  // marked with a one-pixel margin. The 7 from before survives.
  EXPECT_EQ(mask, With(With(before, {149, 99, 102, 102}, 1), {49, 49, 3, 3}, 1));

  const test::ScopedFault fault(test::Fault::kAllocation, 1);
  EXPECT_FALSE(vdBuildDifferenceMask(brighter, flat_, mask, 6, 0, 0, 1));
}

}  // namespace
}  // namespace vxcam::superphoto
