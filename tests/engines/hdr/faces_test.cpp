/*
 * Checks what face detection adds to the engine, on a portrait whose exposure is altered. One test
 * sets a dim face against a histogram that asks for the opposite frame, and the other looks at the
 * outlines drawn into a merged picture. In both, a run without the face option or flag gives the
 * answer to compare with.
 */
#include "engines/hdr/resize.h"
#include "tests/engines/hdr/fixture.h"

namespace vxcam::hdr {
namespace {

// The portrait at `percent` of its exposure.
Picture Exposed(Picture picture, int percent) {
  // The luma ends where the chroma begins, so the colours stay as they are.
  std::transform(picture.luma(), picture.chroma(), picture.luma(),
                 [=](int y) { return std::min(y * percent / 100, 255); });
  return picture;
}

TEST(HdrFaces, ADimFaceAsksForTheLightFrame) {
  // HdrEngineEvaluateImage: the histogram alone asks for the dark frame.
  // The second size is searched at a width of 238, whose rows would need padding.
  for (int width : {512, 448}) {
    Picture picture(width, 600);
    CopyImage(CropImage(Exposed(test::Portrait(), 45).image(), {0, 0, width, 600}),
              picture.image());
    const Plane luma = test::LumaOf(picture);
    // Deep shadows are lifted to 24 and the lowest 60 rows turned white, which makes highlights
    // the histogram's concern.
    std::transform(picture.luma(), picture.chroma(), picture.luma(),
                   [](int y) { return std::max(y, 24); });
    FillPlane(luma.Crop({0, 540, width, 60}), 255);

    TestEngine with_faces(ConfigFor(kFbFormatNv21, width, 600, kHdrFlagFaces));
    EXPECT_EQ(TestEngine(ConfigFor(kFbFormatNv21, width, 600)).Evaluate(picture.image()),
              HDRE_EVAL_USE_DARK_AND_REF);
    EXPECT_EQ(with_faces.Evaluate(picture.image()), HDRE_EVAL_USE_REF_AND_LIGHT);

    // Shuffles the pixels above the white strip among themselves. The levels stay the same and the
    // face is gone, so the answer must go back to the histogram's.
    test::Random random(1);
    for (int i = width * 540 - 1; i > 0; --i)
      std::swap(luma.data[i], luma.data[random.Between(0, i)]);
    EXPECT_EQ(with_faces.Evaluate(picture.image()), HDRE_EVAL_USE_DARK_AND_REF);
  }
}

TEST(HdrFaces, MergedFacesCanBeOutlined) {
  TestEngine engine(ConfigFor(kFbFormatNv21, 512, 600, kHdrFlagFaces));
  ASSERT_EQ(engine.Merge(Exposed(test::Portrait(), 50).image(), test::Portrait().image()), kFbOk);
  const test::TestPlane plain = engine.Luma();
  ASSERT_EQ(engine.Process(0, 0, {.flags = kHdrFlagFaceBoxes}), kFbOk);
  // The head's rectangle is wide enough to hold the outline, while the nose lies inside it and
  // must not change by a single level.
  const FbRect head = {130, 80, 260, 280}, nose = {240, 200, 40, 40};
  EXPECT_GT(test::MaxDifference(engine.Luma().view().Crop(head), plain.view().Crop(head)), 100);
  EXPECT_EQ(test::MaxDifference(engine.Luma().view().Crop(nose), plain.view().Crop(nose)), 0);
}

}  // namespace
}  // namespace vxcam::hdr
