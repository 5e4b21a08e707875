// From the picture of a mouth and its landmarks to the mask of the lips.
#include "engines/beauty/analysis/inner_lips.h"
#include "engines/beauty/analysis/lip_mask.h"
#include "engines/beauty/analysis/mouth_band.h"
#include "engines/beauty/analysis/mouth_contour.h"
#include "engines/beauty/analysis/mouth_patch.h"
#include "engines/beauty/analysis/plausibility.h"
#include "tests/support/drawn_face.h"
#include "tests/support/measure.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {
namespace {

using test::DrawnFace;

constexpr Size kImage = {1280, 960};

// The side of 90 shows that the longer side sets the step. The step goes from 1 to 2 at 1536, is
// still 2 at 3583 and is 4 at 4000. A roll of 5 degrees is treated as upright, while 10 degrees is
// kept as the angle of the grid.
TEST(MouthPlace, ScalesWithTheImageAndIgnoresASlightTilt) {
  const FbFace face = DrawnFace({640, 400}, 200, 5).Record();
  for (const auto& [side, step] : {std::pair(100, 1), {1535, 1}, {1536, 2}, {3583, 2}, {4000, 4}}) {
    const MouthPlace place = LocateMouth(face, {90, side}).value();
    EXPECT_EQ(place.grid.step, step);
    EXPECT_EQ(place.grid.angle, 0);
    // The width is counted in steps of the grid, not in pixels of the image: 400 becomes 200 at
    // step 2.
    EXPECT_EQ(place.face_width, 400 / step);
  }
  EXPECT_EQ(LocateMouth(DrawnFace({640, 400}, 200, 10).Record(), kImage)->grid.angle, 10);
}

// The contours are found once, on the picture itself, and then serve grids of two different steps.
TEST(MouthBand, CoversTheTeethEvenAtAnotherScale) {
  test::TestHeap heap;
  DrawnFace drawn;
  test::DrawnPicture pixels(kFbFormatNv12, {drawn});
  const FbImage image = pixels.image();
  PreparedImage picture;
  ASSERT_EQ(picture.FbPrepareImage(nullptr, &image), kFbOk);
  FbMouthContourRecord contours;
  ASSERT_EQ(FbMouthContour(&heap, picture, drawn.Record(), &contours), kFbOk);

  for (const int longer_side : {1280, 2560}) {
    // The picture stays the same. Only the size given to LocateMouth grows, and 2560 is enough to
    // get a grid of step 2.
    const MouthPlace place = LocateMouth(drawn.Record(), {longer_side, 960}).value();
    const PatchGrid grid = place.grid;
    OwnedPlane luma, cr;
    ASSERT_EQ(FbSampleRotatedLumaChroma(&heap, image, grid, &luma, &cr), kFbOk);
    // The odd filling of 7 shows up in the sum over the lips below if the band map leaves samples
    // unwritten.
    test::TestPlane band(grid.width, grid.height, 7);
    const auto find_band = [&] {
      return FbCurveBandMap(&heap, place.face_width, luma.view(), cr.view(), contours, band);
    };
    // Carries a rectangle of the drawn face into the patch. A scale of 1024 means one, so step 2
    // gives 512, or half; then the centre of the grid is moved to the middle of the patch. No turn
    // is needed, as the face is upright.
    const auto share = [&](FbRect feature) {
      FbRect rect = FbRectScale(drawn.Place(feature), 1024 / grid.step, 1024 / grid.step);
      rect.x += grid.width / 2 - grid.centre.x;
      rect.y += grid.height / 2 - grid.centre.y;
      return test::Mean(band.view().Crop(rect));
    };
    ASSERT_EQ(find_band(), kFbOk);
    EXPECT_GT(share(DrawnFace::kTeeth), 0.85);
    // The means cannot be negative, so a sum of zero says that neither lip is touched.
    EXPECT_EQ(share(DrawnFace::kUpperLip) + share(DrawnFace::kLowerLip), 0);

    // This overwrites the sampled luma, so it must follow the checks of the band. The next round
    // samples the patch afresh.
    FillPlane(luma.view(), 49);  // an open mouth without teeth
    EXPECT_EQ(find_band(), kFbNothingDone);
  }

  // Neutral chroma takes the red out of the lips, and no contour is found. It comes last because
  // the loop above still samples the colours of this image.
  FillPlane(PlaneBytes(image, 1), 128);
  EXPECT_EQ(FbMouthContour(&heap, picture, drawn.Record(), &contours), kFbNothingDone);
}

// Place turns each point along with the face, so one set of face coordinates serves for all rolls.
// Each call replaces a single slot in a fresh copy of good landmarks, and that one slot decides
// the answer.
TEST(Landmarks, ArePlausibleAtAnyRollButNotWhenJumbled) {
  for (const int roll : {0, 30, 90, 180, -90}) {
    DrawnFace drawn({640, 480}, 200, roll);
    const FbFace face = drawn.Record();
    const auto plausible_with = [&](int slot, FbPoint point) {
      Landmarks landmarks = drawn.landmarks;
      landmarks[slot] = drawn.Place(point);
      return LandmarksArePlausible(face, landmarks, kImage);
    };
    EXPECT_TRUE(plausible_with(35, {0, 30})) << roll;
    EXPECT_FALSE(plausible_with(35, {0, 10})) << roll;     // a lip between the eyes
    EXPECT_FALSE(plausible_with(16, {-116, 30})) << roll;  // the lids crossed
    EXPECT_FALSE(plausible_with(41, {0, 900})) << roll;
  }
}

// Neither heap nor prepared picture is needed here, since without contours the points come from
// the landmarks alone. The three faces are one with implausible landmarks, one that already has an
// inner lip entry, and one that is to be filled in.
TEST(InnerLips, WithoutAContourLieBetweenTheCornersAndAreNotRedone) {
  const PreparedImage unused;
  for (const int roll : {0, 90}) {
    const DrawnFace drawn({640, 480}, 200, roll);
    FbFaceWork faces[3];
    for (FbFaceWork& face : faces) face.landmarks = drawn.landmarks;
    faces[1].landmarks_plausible = faces[2].landmarks_plausible = true;
    // This point does not count as present, as the loop below shows, yet it is enough to keep the
    // six slots from being filled.
    faces[1].landmarks[62] = {5, 0};
    // The first face alone gives nothing to do. Among all three, one face that can be filled in is
    // enough for kFbOk.
    EXPECT_EQ(FbFacePartGeometry(nullptr, unused, {faces, 1}, {}), kFbNothingDone);
    EXPECT_EQ(FbFacePartGeometry(nullptr, unused, faces, {}), kFbOk);
    for (int k = 0; k < 6; ++k) {
      EXPECT_FALSE(IsPresent(faces[0].landmarks[62 + k]) || IsPresent(faces[1].landmarks[62 + k]));
      // For k from 0 to 5 the column runs -45, 0, 45 and again -45, 0, 45, all in row 220. The
      // upper and the lower line coincide, as in a closed mouth.
      EXPECT_EQ(faces[2].landmarks[62 + k], drawn.Place(FbPoint{45 * (k % 3 - 1), 220}));
    }
  }
}

// Slots 62 to 64 form the upper line and 65 to 67 the lower one, both in the same direction. An
// opening of 12 puts them in rows 208 and 232, and 0 closes the mouth.
Landmarks WithInnerLips(const DrawnFace& drawn, int opening) {
  Landmarks landmarks = drawn.landmarks;
  for (int k = 0; k < 6; ++k) {
    landmarks[62 + k] = drawn.Place(FbPoint{45 * (k % 3 - 1), 220 + (k < 3 ? -opening : opening)});
  }
  return landmarks;
}

TEST(LipMask, CoversTheLipsAtAnyRollAndSparesAnOpenMouth) {
  test::TestHeap heap;
  for (const int roll : {0, 90, 180, -90}) {
    for (const int opening : {0, 12}) {
      SCOPED_TRACE(testing::Message() << "rolled " << roll << ", open " << opening);
      const DrawnFace drawn({640, 480}, 200, roll);
      const Landmarks landmarks = WithInnerLips(drawn, opening);
      OwnedPlane mask;
      ASSERT_EQ(FbFacePartMasks(&heap, landmarks, kImage, &mask), kFbOk);
      ASSERT_EQ(mask.view().bounds(), (FbRect{0, 0, 640, 480}));
      // The mask has half the size of the image in each direction, hence the factor of 512 out of
      // 1024.
      const auto under = [&](FbRect rect) { return mask.view().Crop(FbRectScale(rect, 512, 512)); };
      EXPECT_GT(test::Mean(under(drawn.Place(DrawnFace::kUpperLip))), 200);
      EXPECT_GT(test::Mean(under(drawn.Place(DrawnFace::kLowerLip))), 200);
      // With the mouth closed the lips cover the place of the teeth. With it open that place must
      // stay free, apart from a little softness at the edge.
      EXPECT_NEAR(test::Mean(under(drawn.Place(DrawnFace::kTeeth))), opening ? 0 : 255, 8);
      // The view writes into the mask itself. Once the lip rectangle is cleared, anything left
      // would lie outside it.
      FillPlane(under(LipRect(landmarks, kImage)), 0);
      EXPECT_EQ(test::Mean(mask.view()), 0);
    }
  }
}

// Either cause is enough: between eye distances of 110 and 115 the mouth raises the step to 2, and
// in the larger image a face of only 50 gets there too.
TEST(LipMask, GrowsCoarserWithTheMouthAndTheImage) {
  const struct {
    int eye_distance;
    Size image;
    int step;
  } cases[] = {{110, kImage, 1}, {115, kImage, 2}, {600, kImage, 4}, {50, {4000, 3000}, 2}};
  for (const auto [eye_distance, image, step] : cases) {
    EXPECT_EQ(LipCanvas(DrawnFace({640, 100}, eye_distance).landmarks, image).step(), step);
  }
}

TEST(LipMask, StaysInsideAtTheBordersAndReportsMissingMemory) {
  // The mouth lies about 220 below the given point, so these put it in the top left, top right and
  // bottom right corners of the small image, and the last one wholly outside.
  for (const FbPoint at : {FbPoint{0, -220}, {99, -220}, {99, -141}, {500, 500}}) {
    const Landmarks landmarks = WithInnerLips(DrawnFace(at), 12);
    // Each round lets a later allocation fail, on a new heap so that the count starts at zero. The
    // loop ends with the first round that finishes before its failure is due, which is also the
    // one that must succeed.
    for (int nth = 0;; ++nth) {
      test::TestHeap heap;
      heap.FailAllocation(nth);
      OwnedPlane mask;
      const FbStatus status = FbFacePartMasks(&heap, landmarks, {100, 80}, &mask);
      EXPECT_EQ(status, heap.has_failed() ? kFbNoMemory : kFbOk);
      // After a failure the caller gets no mask, not a half-made one.
      EXPECT_EQ(bool(mask), !heap.has_failed());
      if (!heap.has_failed()) break;
    }
  }
}

}  // namespace
}  // namespace vxcam::beauty
