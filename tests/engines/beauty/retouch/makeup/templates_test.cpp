// The kernels that put a template into the picture.
#include "engines/beauty/retouch/makeup/template_light.h"
#include "engines/beauty/retouch/makeup/template_warp.h"
#include "tests/engines/beauty/image/test_image.h"
#include "tests/support/drawn_face.h"

namespace vxcam::beauty {
namespace {

using namespace test;

// Holds one eyeliner record for the warp tests. Its opacity is overwritten with 255 throughout, so
// what a test reads back depends on the mesh and the ink, not on the drawing in the template.
class TemplateWarp : public testing::Test {
 protected:
  TemplateWarp() {
    EXPECT_EQ(FbEyelinerSetup(&heap_, record_, 0, Eye::kLeft), kFbOk);
    FillPlane(record_.picture.opacity, 255);
  }

  static Landmarks MeshAround(FbPoint between_eyes, int roll) {
    Landmarks landmarks = DrawnFace(between_eyes, 140, roll).landmarks;
    PlaceMeshOnFace(MeshKind::kLashes, landmarks);
    return landmarks;
  }

  TestPlane Draw(const Landmarks& landmarks, int width, int height, Ink ink) {
    TestPlane mask(width, height, 0);
    EXPECT_EQ(FbTemplateWarp(GrayImage(mask), record_, landmarks, ink), kFbOk);
    return mask;
  }

  TestHeap heap_;
  FbTemplateRecord record_;
};

TEST_F(TemplateWarp, AnUnmovedMeshCopiesTheTemplate) {
  const Plane opacity = record_.picture.opacity;
  for (int y = 0; y < opacity.height; ++y) {
    // The pattern is a triangle wave: it falls from 255 to 0 as 7x + 3y goes from 0 to 255 and
    // then climbs back, so it fits a byte and has no jumps. Plane is a view, so the writes land in
    // record_, which Draw reads.
    for (int x = 0; x < opacity.width; ++x)
      opacity.At(x, y) = std::abs((7 * x + 3 * y) % 510 - 255);
  }
  // The record's own points serve as landmarks, so each mesh point maps to itself. Even at the
  // full strength of 256 the shift truncates: opacity 255 gives 254, and 200 gives 199.
  const TestPlane mask = Draw(record_.points, opacity.width, opacity.height, {255, 256});
  for (int y = 1; y < opacity.height - 1; ++y) {
    for (int x = 72; x < opacity.width - 1; ++x) {
      ASSERT_EQ(mask.At(x, y), 255 * opacity.At(x, y) >> 8) << x << "," << y;
    }
  }
}

TEST_F(TemplateWarp, CoversEachPixelOnceWithoutSeams) {
  for (const int roll : {0, 25, 90, -130}) {
    const Landmarks landmarks = MeshAround({150, 150}, roll);
    // Half strength makes a double hit visible: one pass gives 126, and a second over the same
    // pixel would bring it nearer to 255. The maximum rules that out, and the solid box on the
    // iris rules out gaps.
    const TestPlane mask = Draw(landmarks, 300, 300, {255, 128});
    EXPECT_EQ(std::ranges::max(std::span(mask.data(), 300 * 300)), 126) << roll;
    const FbPoint iris = DrawnFace({150, 150}, 140, roll).Place(DrawnFace::kIrises[0]);
    EXPECT_EQ(TestPlane(mask.view().Crop({iris.x - 14, iris.y - 14, 28, 28})),
              TestPlane(28, 28, 126))
        << roll;
  }
}

TEST_F(TemplateWarp, DrawsOnlyTheLumaOfWhatIsInTheImage) {
  for (const FbPoint eye : {FbPoint{0, 0}, {60, 20}, {30, 44}, {200, 20}, {-200, 20}, {30, -200}}) {
    const Landmarks landmarks = MeshAround({eye.x + 70, eye.y}, 0);
    const TestPlane expected = Draw(landmarks, 64, 48, {255, 256});
    const TestImage image(kFbFormatUyvy, 64, 48, [](int, int) { return Ycc{0, 100, 150}; });
    ASSERT_EQ(FbTemplateWarp(image, record_, landmarks, {255, 256}), kFbOk);
    EXPECT_EQ(SamplesOf(image, Component::kY), expected);
    EXPECT_EQ(SamplesOf(image, Component::kCb), TestPlane(32, 48, 100));
    EXPECT_EQ(expected.view().ClampedAt(eye.x, eye.y),
              expected.view().Contains(eye.x, eye.y) ? 254 : 0);
  }
  EXPECT_EQ(FbTemplateWarp(TestImage(kFbFormatRgb, 8, 8), record_, {}, {}), kFbUnsupported);
  EXPECT_EQ(FbTemplateWarp(TestImage(kFbFormatGray, 8, 8), {}, {}, {}), kFbNothingDone);
}

TEST(TemplateLighten, CentresTheTemplateAndCutsItAtTheBorder) {
  TestPlane luma = TestPlane::FromRows({{60, 60, 60, 250, 60}});
  const TestPlane shading = TestPlane::FromRows({{255, 255, 0, 180, 200, 255, 255}});
  const TestPlane opacity = TestPlane::FromRows({{255, 255, 255, 128, 255, 0, 255}});
  // Seven columns centred on a rectangle 2 wide at x = 1 start at 1 + (2 - 7) / 2 = -1, so both
  // ends are cut and luma column 0 meets template column 1. Columns 1 and 3 keep their luma
  // because the shading there is darker, column 4 because its opacity is 0.
  FbTemplateLighten(ChannelOf(luma), shading, opacity, {1, 0, 2, 1}, 256);
  EXPECT_EQ(luma.RowValues(0), (std::vector<uint8_t>{252, 60, 89, 250, 60}));
}

TEST(PlacedTemplate, IsCutToTheImage) {
  const TestPlane region(40, 20), weights(80, 60);
  const auto clip = [&](int x, int y) {
    return FbClipPlacedTemplate({{x, y, 40, 20}, region, weights}, 100, 50);
  };
  EXPECT_EQ(clip(60, 30).weights.bounds(), weights.view().bounds());
  // Ten of 40 columns are cut on the left and 15 of 20 rows at the bottom. The weights are 80 by
  // 60 for the same rectangle, so they lose 10 * 80 / 40 = 20 columns and keep 5 * 60 / 20 = 15
  // rows.
  const PlacedTemplate cut = clip(-10, 45);
  EXPECT_EQ(cut.rect, (FbRect{0, 45, 30, 5}));
  EXPECT_EQ(cut.region.data, region.data() + 10);
  EXPECT_EQ(cut.weights.data, weights.data() + 20);
  EXPECT_EQ(cut.weights.bounds(), (FbRect{0, 0, 60, 15}));
  for (const auto& [x, y] : {FbPoint{-40, 0}, {100, 0}, {0, 50}}) {
    EXPECT_EQ(FbTemplateLiftBlend(nullptr, {}, clip(x, y), 255), kFbNothingDone);
  }
}

TEST(TemplateLift, RaisesTheMeanByTheWeightsAndNeverDarkens) {
  const TestPlane weights = TestPlane::FromRows({{0, 128, 255}});
  const struct {
    uint8_t luma, region;
    FbStatus status;
    std::array<int, 3> lifted;
  } kCases[] = {{150, 255, kFbOk, {150, 156, 162}},
                {240, 255, kFbOk, {240, 243, 247}},
                {1, 255, kFbOk, {1, 1, 1}},
                {150, 0, kFbNothingDone, {150, 150, 150}}};
  for (const auto& [luma, region, status, lifted] : kCases) {
    TestHeap heap;
    const TestImage image(kFbFormatYuyv, 30, 10, [y = luma](int, int) { return Ycc{y, 0, 0}; });
    EXPECT_EQ(FbTemplateLiftBlend(&heap, image,
                                  {{0, 0, 30, 10}, TestPlane(30, 10, region), weights}, 255),
              status);
    // The three weights stretch over 30 columns, so x = 5, 15 and 25 are the middles of their
    // thirds. Where the weight is 0 the luma must be exact.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(image.Pixel(10 * i + 5, 5).y, lifted[i], i ? 1 : 0);
  }
}

}  // namespace
}  // namespace vxcam::beauty
