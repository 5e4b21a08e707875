// The weights and smoothed luma of skin smoothing.
#include "engines/beauty/image/local_variance.h"

#include <climits>

#include "engines/beauty/image/jobs.h"
#include "tests/engines/beauty/image/test_image.h"
#include "tests/support/measure.h"

namespace vxcam::beauty {
namespace {

using namespace test;

constexpr Ycc kSkin = {150, 112, 150};
constexpr int kSide = 40;

// The image is twice the processing size, the skin map half of it.
class LocalVariance : public testing::Test {
 protected:
  // Calls the smoother once and keeps its planes in luma_ and weights_. The colour function takes
  // processing coordinates; each of its pixels fills a 2 by 2 block of the image, so halving the
  // picture gives back the same values. The image lives only for this call, so setup_.image is set
  // anew each time.
  template <typename Colour>
  FbStatus Run(Colour colour, GT_FMT format = kFbFormatNv12, FbHeap* heap = SystemHeap()) {
    const TestImage image(format, 2 * kSide, 2 * kSide,
                          [&](int x, int y) { return colour(x / 2, y / 2); });
    setup_.image = image;
    SmoothedRegion out;
    // Asks to stop once progress reaches stop_percent_, which a test lowers to provoke
    // cancellation.
    const auto report = [&](int percent) { return percent >= stop_percent_; };
    const FbStatus status =
        FbLocalVarianceSmooth(heap, setup_, rect_, features_, {report, 1}, &out);
    luma_ = TestPlane(out.luma.view());
    weights_ = TestPlane(out.weights.view());
    return status;
  }

  static Ycc Flat(int, int) { return kSkin; }
  static Ycc SkinOf(int luma) { return {uint8_t(luma), kSkin.cb, kSkin.cr}; }

  // One cell covers 2 by 2 processing pixels. The plane must be declared before setup_, whose
  // initialiser refers to it; tests change cells here and the next run sees them.
  TestPlane skin_{kSide / 2, kSide / 2, 254};
  SmoothingSetup setup_ = {.skin_map = skin_,
                           .processing_width = kSide,
                           .processing_height = kSide,
                           .face_space_width = kSide,
                           .face_space_height = kSide,
                           .largest_face_area = 100,
                           .level_gain = 79,
                           .style = SmoothingStyle::Of(2, 1, 3),
                           .chroma_level = 20};
  FbRect rect_ = {0, 0, kSide, kSide};
  ProtectedFeatures features_ = {};
  int stop_percent_ = 100;
  TestPlane luma_{0, 0};
  TestPlane weights_{0, 0};
};

TEST_F(LocalVariance, FlatSkinFadesTowardTheBorder) {
  setup_.style = SmoothingStyle::Of(1, 1, 3);
  for (const GT_FMT format : kRetouchFormats) {
    ASSERT_EQ(Run(Flat, format), kFbOk);
    EXPECT_EQ(luma_, TestPlane(kSide, kSide, kSkin.y));
    // Weights by the distance from the inner area of columns and rows 9 to 31, with both
    // directions added. Pixel (7, 35) is 2 + 4 outside and gets fade[6] = 78; the corner (0, 0) is
    // 18 outside and gets the last entry, 41.
    const int fade[] = {112, 105, 99, 93, 88, 83, 78, 74, 70, 66,
                        62,  59,  56, 53, 50, 47, 45, 43, 41};
    const auto outside = [](int i) { return std::max({9 - i, i - 31, 0}); };
    EXPECT_EQ(weights_, TestPlane::Generate(kSide, kSide, [&](int x, int y) {
                return fade[outside(x) + outside(y)];
              }));
  }
}

TEST_F(LocalVariance, DoubtAndFeaturesLowerTheWeight) {
  // Cell (5, 6) covers the pixels from (10, 12) to (11, 13). A map value of 0 removes the weight
  // altogether, while 1 halves it from 128 to 64, as does a pixel whose own colour is far from
  // skin.
  skin_.At(5, 6) = 0;
  skin_.At(6, 6) = 1;
  features_ = {{{}, {20, 22, 2, 2}}, {28, 10, 2, 2}};
  ASSERT_EQ(Run([](int x, int y) {
              return x == 14 && y == 12 ? Ycc{150, 160, 100} : kSkin;
            }),
            kFbOk);
  // The feature at (20, 22) lowers the weight beyond its own 2 by 2 pixels: 115 inside it, 122
  // from column 17 on in row 22, and still 122 at (27, 29), with the full 128 one column further.
  const std::pair<FbPoint, int> cases[] = {{{10, 12}, 0},   {{12, 12}, 64},  {{14, 12}, 64},
                                           {{16, 22}, 128}, {{17, 22}, 122}, {{21, 23}, 115},
                                           {{27, 29}, 122}, {{28, 29}, 128}, {{28, 10}, 115}};
  for (const auto& [at, weight] : cases) EXPECT_EQ(weights_.At(at.x, at.y), weight) << at.x;
  EXPECT_EQ(luma_.At(10, 12), kSkin.y);

  // Both eye rectangles are empty now, but the other one stays; under this style its pixel weighs
  // 96 instead of 115.
  features_.eyes[1] = {};
  setup_.style = SmoothingStyle::Of(3, 1, 3);
  ASSERT_EQ(Run(Flat), kFbOk);
  EXPECT_EQ(weights_.At(28, 10), 96);
}

TEST_F(LocalVariance, EdgesKeepToTheirSide) {
  // Luma jumps from 100 to 180 between columns 19 and 20, and the helper below reads columns 15 to
  // 23 of row 20.
  const auto step = [](int x, int) { return SkinOf(x < 20 ? 100 : 180); };
  ASSERT_EQ(Run(step), kFbOk);
  const auto across = [](const TestPlane& plane) {
    return std::vector<int>(plane.view().Row(20) + 15, plane.view().Row(20) + 24);
  };
  // The smoothed values match a mean over four columns, one to the left and two to the right:
  // column 18 sees 100 three times and 180 once, which makes 120. Where the window spans the step
  // the weight drops to 7 or 8, so the edge is hardly smoothed.
  EXPECT_EQ(across(luma_), (std::vector{100, 100, 100, 120, 140, 160, 180, 180, 180}));
  EXPECT_EQ(across(weights_), (std::vector{128, 128, 128, 8, 7, 8, 128, 128, 128}));

  // One more unit of face area doubles the window to eight columns: column 16 now reaches column
  // 20 and becomes 110.
  setup_.largest_face_area = 101;
  ASSERT_EQ(Run(step), kFbOk);
  EXPECT_EQ(across(luma_), (std::vector{100, 110, 120, 130, 140, 150, 160, 170, 180}));
}

// And on any number of threads, in bands that meet at any row.
TEST_F(LocalVariance, SmoothsNoiseTheSameOnEveryMachine) {
  TestPlane scene = TexturedPlane(kSide, kSide, 1);
  AddNoise(scene, 4, 2);
  rect_ = {3, 5, 36, 34};
  setup_.level_gain = 2048;
  // Each row holds a face area and the checksums of luma and weights. A single pixel that differs
  // by one, from changed rounding or from a band reading already smoothed rows, is meant to show
  // up here.
  const uint32_t checksums[][3] = {{100, 953543276, 2910865296}, {900, 3231295172, 4131880078}};
  for (const auto& [threads, most_rows] : {std::pair(4, INT_MAX), {1, 1}, {2, 3}, {3, 5}}) {
    const ScopedJobShape shape(threads, most_rows);
    for (const auto& [area, luma, weights] : checksums) {
      setup_.largest_face_area = area;
      ASSERT_EQ(Run([&](int x, int y) { return SkinOf(scene.At(x, y)); }), kFbOk);
      EXPECT_EQ(Checksum(luma_), luma) << threads << " " << most_rows;
      EXPECT_EQ(Checksum(weights_), weights) << threads << " " << most_rows;
    }
  }
}

TEST_F(LocalVariance, TinyCancelledAndRefused) {
  ExpectNoMemoryIsReported([&](FbHeap* heap) { return Run(Flat, kFbFormatYuyv, heap); });
  EXPECT_EQ(Run(Flat, kFbFormatNv21), kFbBadArgument);
  stop_percent_ = 30;
  EXPECT_EQ(Run(Flat), kFbCancelled);
  // stop_percent_ is still 30, yet this run has to finish: a region this small is returned with
  // its luma unchanged and weights of 0, even where it extends past the 40 by 40 picture.
  rect_ = {30, 30, 17, 30};  // also beyond the picture
  ASSERT_EQ(Run(Flat), kFbOk);
  EXPECT_EQ(luma_, TestPlane(17, 30, kSkin.y));
  EXPECT_EQ(weights_, TestPlane(17, 30, 0));
}

}  // namespace
}  // namespace vxcam::beauty
