// The skin likelihood, from a given model and from a measured one.
#include "engines/beauty/analysis/skin_map.h"

#include "tests/engines/beauty/image/test_image.h"
#include "tests/support/drawn_face.h"
#include "tests/support/measure.h"

namespace vxcam::beauty {
namespace {

using test::DrawnFace;
using test::TestImage;
using test::TestPlane;

TEST(SkinMap, WeighsByDistanceDarknessAndHue) {
  // Each row and each column holds a single 128, so the components do not mix and all weigh the
  // same.
  constexpr Matrix3 kChromaAxes = {0, 0, 128, 128, 0, 0, 0, 128, 0};
  const struct {
    Ycc model;
    Ycc pixel;
    int weight;
  } cases[] = {{{130, 114, 147}, {200, 114, 147}, 255},
               {{130, 114, 147}, {130, 104, 147}, 242},  // a thirteenth of the way
               {{130, 114, 147}, {40, 114, 147}, 2},     // an eighth as close
               {{79, 114, 147}, {40, 114, 147}, 255},    // not dark for dark skin
               {{130, 114, 147}, {130, 244, 147}, 0},    // the farthest
               {{130, 90, 145}, {130, 90, 145}, 63},     // too yellow
               {{130, 89, 149}, {130, 89, 149}, 127},    // nearly so
               {{130, 88, 148}, {130, 88, 148}, 63}};    // saturated skin has other limits
  for (const auto& test : cases) {
    // The second pixel is the farthest from the model and sets the scale: its Cb of 244 is 130
    // away from 114, so a pixel 10 away has gone a thirteenth of the distance. It gets weight 0
    // itself in each case.
    const TestImage work(kFbFormatYuv444, 2, 1, [&](int x, int) {
      return x == 0 ? test.pixel : Ycc{130, 244, 147};
    });
    // The map is twice the size of the picture in both directions, so each pixel fills a square of
    // two by two. The 99 shows any sample left unwritten.
    TestPlane map(4, 2, 99);
    ASSERT_EQ(FbSkinMap(work, {test.model, kChromaAxes}, map), kFbOk);
    EXPECT_EQ(map, TestPlane::Generate(4, 2, [&](int x, int) { return x < 2 ? test.weight : 0; }))
        << &test - cases << ": " << int(map.At(0, 0));
  }
}

TEST(SkinMap, MomentsLeaveOutBlueAndGrey) {
  // Each colour is two pixels wide, so shared chroma never mixes two of them. Only the first and
  // third count: their mean is (110, 105, 155), and they lie (10, -5, 5) to either side of it,
  // which gives 100 for luma and 25 for each chroma.
  const Ycc columns[] = {{100, 110, 150}, {50, 169, 152}, {120, 100, 160}, {50, 137, 119}};
  for (const GT_FMT format : test::kRetouchFormats) {
    const TestImage image(format, 8, 2, [&](int x, int) { return columns[x / 2]; });
    const bool interleaved = IsInterleaved422(format);
    ColorMoments moments;
    EXPECT_EQ(FbRegionMeanColor(image, {0, 0, 8, 2}, &moments),
              interleaved ? kFbUnsupportedMaskFormat : kFbOk);
    // For formats that are not interleaved this refusal comes after the good call, so it must
    // leave the moments as they are.
    EXPECT_EQ(FbRegionMeanColorPacked(image, {0, 0, 8, 2}, &moments),
              interleaved ? kFbOk : kFbBadArgument);
    EXPECT_EQ(moments.mean, (Ycc{110, 105, 155}));
    EXPECT_EQ(moments.covariance, (Matrix3{100, -50, 50, -50, 25, -25, 50, -25, 25}));
  }
}

TEST(SkinMap, TellsAFaceFromTheWall) {
  const DrawnFace small({160, 80}, 80);
  // This is the small face at twice the size, to match the 640 by 480 given below. The map must
  // scale the record down by half to find it in the picture.
  const FbFace face = DrawnFace({320, 160}, 160).Record();
  for (const GT_FMT format : test::kRetouchFormats) {
    test::DrawnPicture work(format, {small}, 320, 240);
    // The model comes from the picture alone, from a face record, or, with neither, from a fixed
    // one. The fixed model is recognised by its saturation of 557 and fits the drawn skin less
    // closely, hence the lower bound for the cheek.
    for (int source = 0; source < 3; ++source) {
      TestPlane map(320, 240);
      SkinModel model;
      ASSERT_EQ(source == 0 ? FbSkinMapFromRegion(work.image(), map, &model)
                            : FbSkinMapFromFace(work.image(), source == 1 ? &face : nullptr,
                                                {640, 480}, map, &model),
                kFbOk);
      EXPECT_NEAR(model.color.cr, DrawnFace::kSkin.cr, 3);
      EXPECT_EQ(model.saturation() == 557, source == 2);
      EXPECT_GT(test::Mean(map.view().Crop(small.Place(DrawnFace::kCheek))),
                source == 2 ? 100 : 200);
      EXPECT_LT(test::Mean(map.view().Crop({0, 0, 40, 240})), 10);
    }
  }
}

// Grey holds no skin, and a single skin colour has no spread: its covariance is zero. In both
// cases, as for the format that is refused, the filling of 99 must survive.
TEST(SkinMap, LeavesTheMapAloneWhenThereIsNothingToMeasure) {
  const auto flat = [](GT_FMT format, Ycc color) {
    TestPlane map(4, 4, 99);
    const FbStatus status =
        FbSkinMapFromRegion(TestImage(format, 4, 4, [=](int, int) { return color; }), map);
    EXPECT_EQ(map, TestPlane(4, 4, 99));
    return status;
  };
  EXPECT_EQ(flat(kFbFormatNv12, {128, 128, 128}), kFbNothingDone);
  EXPECT_EQ(flat(kFbFormatNv12, DrawnFace::kSkin), kFbNothingDone);
  EXPECT_EQ(flat(kFbFormatNv21, DrawnFace::kSkin), kFbUnsupported);
}

}  // namespace
}  // namespace vxcam::beauty
