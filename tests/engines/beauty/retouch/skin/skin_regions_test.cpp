// How smoothing finds its skin, in cases that one large drawn face does not bring about.
#include "engines/beauty/retouch/skin/skin_regions.h"

#include "tests/support/drawn_face.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {
namespace {

// Image, face and work coordinates are the same at this size.
struct Scene {
  explicit Scene(test::DrawnFace drawn) : pixels(kFbFormatNv12, {drawn}, 320, 240) {
    const FbImage image = pixels.image();
    EXPECT_EQ(picture.FbPrepareImage(nullptr, &image), kFbOk);
    face.face = drawn.Record();
    face.work_rect = face.face.rect;
  }

  test::TestHeap heap;
  test::DrawnPicture pixels;
  PreparedImage picture;
  Settings settings;
  FbFaceWork face;
  RetouchContext context = {&heap, settings, picture, {&face, 1}};
};

TEST(SkinMask, IsLenientWithAFaceThatGivesLittleToGoBy) {
  for (const auto& [eye_distance, tolerance] :
       {std::pair(10, SkinTolerance::kWide), {40, SkinTolerance::kNormal}}) {
    Scene scene(test::DrawnFace({160, 100}, eye_distance));
    SkinMask mask;
    ASSERT_EQ(FbSkinMapRefine(scene.context, scene.picture.image, &mask), kFbOk);
    EXPECT_EQ(mask.tolerance, tolerance);
  }
}

TEST(SkinRegions, WhoseBoxesOverlapBecomeOneThatBelongsToTheFace) {
  Scene scene(test::DrawnFace({60, 60}, 20));
  scene.settings.smoothing = SmoothingStyle::Of(1, 2, 3);
  SkinMask mask = {OwnedPlane::Filled(&scene.heap, 320, 240, kNotSkin)};
  // An arm bent around the face, its hand ending higher up, and a patch on its own.
  for (const FbRect skin :
       {FbRect{150, 4, 10, 70}, {60, 4, 100, 10}, {40, 50, 40, 40}, {250, 200, 20, 20}}) {
    FillPlane(mask.map.view().Crop(skin), kSkin);
  }
  SkinRegions regions;
  ASSERT_EQ(FindSkinRegions(scene.context, mask, &regions), kFbOk);
  ASSERT_EQ(regions.count, 2);
  EXPECT_EQ(regions.found()[0].rect, (FbRect{40, 4, 120, 86}));
  EXPECT_TRUE(regions.found()[0].belongs_to_face);
  EXPECT_FALSE(regions.found()[1].belongs_to_face);
}

}  // namespace
}  // namespace vxcam::beauty
