// The analysis as a whole, on drawn faces.
#include "engines/beauty/analysis/analyze.h"

#include "engines/beauty/analysis/eye_crop.h"
#include "engines/beauty/analysis/face_box.h"
#include "engines/beauty/geometry/landmarks.h"
#include "engines/beauty/geometry/points.h"
#include "tests/support/drawn_face.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"

namespace vxcam::beauty {
namespace {

using test::DrawnFace;
using test::DrawnPicture;

// Faces are drawn with known geometry, the prepared picture is analysed, and the marks left in the
// cache are compared with the places where the features were drawn. Scene keeps the heap, the
// pixels, the prepared picture and the cache together. Its Analyze passes no feature mask, so
// tests that want particular features call FbAnalyzeFace themselves. The cache outlives a call, so
// a second analysis meets what the first one left unless the test clears it.
constexpr FeatureMask kWithoutEyes = MaskOf(kFbSkinSmoothing, kFbSkinTone, kFbRedSpots);

struct Scene {
  Scene(GT_FMT format, std::initializer_list<DrawnFace> faces, int width = 1280, int height = 960)
      : pixels(format, faces, width, height) {
    // Preparation is not given the scene's heap, so that heap's counts cover the analysis alone.
    const FbImage image = pixels.image();
    EXPECT_EQ(picture.FbPrepareImage(nullptr, &image), kFbOk);
  }

  FbStatus Analyze(const std::vector<FbFace>& faces, uint32_t* ranked_ids = nullptr) {
    return AnalyzeFaces(&heap, picture, faces, cache, ranked_ids);
  }

  test::TestHeap heap;
  DrawnPicture pixels;
  PreparedImage picture;
  FaceCache cache;
};

void ExpectEyesOnTheirFeatures(const DrawnFace& drawn, const FbFace& face,
                               const FbFaceCache& entry) {
  // The tolerance is in the drawing's units, so it grows with the face.
  const int slack = drawn.Scale(4);
  for (int i = 0; i < 2; ++i) {
    const FbPoint iris = DrawnFace::kIrises[i];
    // Eye records are relative to the corner of the face's rectangle, while Place gives picture
    // coordinates, hence the subtraction.
    const auto in_face = [&](int dy) {
      const auto [x, y] = drawn.Place(FbPoint{iris.x, dy});
      return FbPoint{x - face.rect.x, y - face.rect.y};
    };
    // On a face that lies on its side the eyes open along x, so a lid's single coordinate is an x
    // there.
    const auto lid = [&](int dy) {
      return IsSideways(OrientationOf(face.roll)) ? in_face(dy).x : in_face(dy).y;
    };
    const FbEyeRecord& eye = entry.eye_pair.eyes[i];
    EXPECT_LE(Distance(eye.iris_centre, in_face(0)), slack);
    EXPECT_NEAR(eye.iris_radius, drawn.Scale(DrawnFace::kIrisRadius), slack);
    EXPECT_NEAR(eye.upper_lid, lid(-DrawnFace::kLidOpening), slack);
    EXPECT_NEAR(eye.lower_lid, lid(DrawnFace::kLidOpening), slack);
    EXPECT_LE(Distance(Centre(entry.refined_eyes.eyes[i].region), in_face(0)), slack);
    // The highlights are checked only where the refinement vouches for itself, and with twice the
    // slack.
    if (!entry.refined_eyes.reliable) continue;
    EXPECT_LE(Distance(entry.refined_eyes.highlights[i], in_face(-5)), 2 * slack);
  }
}

TEST(Analysis, PutsEveryMarkOnItsFeature) {
  const struct {
    GT_FMT format;
    int roll;
    int eye_distance = 200;
    Size size = {1280, 960};
  } cases[] = {{kFbFormatNv21, 0},
               {kFbFormatYuyv, 90},
               {kFbFormatUyvy, -90},
               {kFbFormatYuv444, 180},
               {kFbFormatYuv422, 15},
               {kFbFormatYuv420, 0, 150, {480, 720}},
               {kFbFormatNv12, 90, 400, {1600, 1200}}};
  for (const auto& [format, roll, eye_distance, size] : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << format << std::dec << " rolled " << roll);
    DrawnFace drawn({size.width / 2, size.height / 2}, eye_distance, roll);
    Scene scene(format, {drawn}, size.width, size.height);
    const FbFace face = drawn.Record(7);
    ASSERT_EQ(scene.Analyze({face}), kFbOk);
    const FbFaceCache& entry = *scene.cache.Find(7);
    // Eyes that lie on their side are no left-right mirror images, so they may pass or not.
    const FeatureMask uncertain = std::abs(roll) == 90 ? MaskOf(kFbEyeRings) : 0;
    // Setting the uncertain bit on the left makes the comparison indifferent to it, while every
    // other feature must still be ready.
    EXPECT_EQ(entry.ready | uncertain, kAllFeatures);
    EXPECT_EQ(entry.face.rect, scene.picture.image_to_face()(face.rect));
    ExpectEyesOnTheirFeatures(drawn, face, entry);

    // Unlike the eye records, these marks are in picture coordinates, so nothing is subtracted.
    const auto expect_at = [&, slack = drawn.Scale(5)](FbPoint found, FbPoint wanted) {
      EXPECT_LE(Distance(found, drawn.Place(wanted)), slack) << wanted.x << ", " << wanted.y;
    };
    expect_at(Centre(entry.under_eye.boxes[0]), {-150, 120});
    expect_at(Centre(entry.under_eye.boxes[1]), {150, 120});
    expect_at(entry.face_box.corners[0], {-400, -300});
    expect_at(entry.face_box.corners[2], {400, 500});
    // The offsets are signed distances in pixels: eyes 200 apart give -300 and 300.
    EXPECT_NEAR(entry.face_box.left_offset, -1.5 * eye_distance, 12);
    EXPECT_NEAR(entry.face_box.right_offset, 1.5 * eye_distance, 12);
    const FbPoint inner_lips[] = {{-45, 213}, {0, 208}, {45, 213}, {-45, 227}, {0, 232}, {45, 227}};
    // The analysis writes the inner lips into the caller's own landmarks, so they are read from
    // the drawing and not from the cache.
    for (int k = 0; k < 6; ++k) expect_at(drawn.landmarks[kInnerLips[k]], inner_lips[k]);
  }
}

TEST(Analysis, RunsOnlyWhatIsWanted) {
  DrawnFace drawn;
  Scene scene(kFbFormatNv12, {drawn});
  const FbFace face = drawn.Record();
  for (int feature = 0; feature < kFbFeatureCount; ++feature) {
    // A new cache for each feature keeps the bits of the one before out of the comparison.
    FaceCache cache;
    FeatureMask expected = MaskOf(feature);
    // Some features share their analysis: lip colour brings teeth whitening with it, and either of
    // the two eye features brings the other.
    if (feature == kFbLipColor) expected |= MaskOf(kFbTeethWhitening);
    if (feature == kFbEyeEnlarging || feature == kFbEyeRings) {
      expected = MaskOf(kFbEyeEnlarging, kFbEyeRings);
    }
    EXPECT_EQ(FbAnalyzeFace(&scene.heap, scene.picture, {&face, 1}, MaskOf(feature), cache), kFbOk);
    EXPECT_EQ(cache.Find(1)->ready, expected) << feature;
    EXPECT_EQ(FbAnalyzeFace(&scene.heap, scene.picture, {&face, 1}, 0, cache), kFbNothingDone);
    // An empty mask also clears what was ready, so an earlier result does not pass for a current
    // one.
    EXPECT_EQ(cache.Find(1)->ready, 0u);
  }
}

TEST(Analysis, KeepsEachFaceByItsId) {
  DrawnFace left({240, 400}, 100), right({1000, 400}, 120);
  Scene scene(kFbFormatNv12, {left, right});
  ASSERT_EQ(scene.Analyze({left.Record(5)}), kFbOk);
  const int32_t* contour = scene.cache.Find(5)->mouth.gap.data();
  ASSERT_EQ(scene.Analyze({right.Record(9), left.Record(5)}), kFbOk);
  // The same address shows that face 5 kept its entry and its storage, though it moved from first
  // to second in the list.
  EXPECT_EQ(scene.cache.Find(5)->mouth.gap.data(), contour);

  const int allocations = scene.heap.allocations();
  ASSERT_EQ(scene.Analyze({left.Record(5), right.Record(9)}), kFbOk);
  // Both entries already have their storage, so a repeat in another order must allocate nothing.
  EXPECT_EQ(scene.heap.allocations(), allocations);
  ASSERT_EQ(scene.cache.entries().size(), 2u);
  for (const FbFaceCache& entry : scene.cache.entries()) EXPECT_EQ(entry.ready, kAllFeatures);

  scene.cache.Clear();
  // Faces with the id 0 are filed by their place in the list, from 1. The width of 240 tells that
  // entry 2 is the right face, whose eyes are 120 apart against the left one's 100.
  ASSERT_EQ(scene.Analyze({left.Record(0), right.Record(0)}), kFbOk);
  EXPECT_EQ(scene.cache.Find(1)->ready, kAllFeatures);
  EXPECT_EQ(scene.cache.Find(2)->eye_pair.face_width, 240);
}

TEST(Analysis, RanksByEyesAndThenBySize) {
  Scene scene(kFbFormatNv12, {}, 320, 240);
  const FbRect eye = {10, 10, 10, 10};
  uint32_t ids[3];
  scene.Analyze({{.id = 1, .rect = {0, 0, 60, 60}, .eyes = {eye, eye}},
                 {.id = 2, .rect = {0, 0, 100, 100}},
                 {.id = 3, .rect = {0, 0, 80, 80}, .eyes = {eye, eye}}},
                ids);
  // Faces 3 and 1 have eyes and go by size, 80 before 60. Face 2 is the largest but has no eyes,
  // so it comes last.
  EXPECT_EQ(std::vector(ids, ids + 3), (std::vector<uint32_t>{3, 1, 2}));
  EXPECT_EQ(scene.cache.Find(2)->ready, kWithoutEyes);
}

TEST(Analysis, WithdrawsBoxesThatWouldBendANeighbour) {
  // The larger face's box spans the columns 160 to 639, and the smaller one's is 400 wide.
  const struct {
    int smaller_at;
    bool larger_keeps;
    bool smaller_keeps;
  } cases[] = {{700, false, false}, {800, true, false}, {900, true, true}};
  // At 700 the smaller box starts at column 500 and shares 140 columns with the larger, and both
  // are withdrawn. At 800 it starts at 600 and shares 40, and only the smaller goes. At 900 it
  // starts at 700, clear of the larger, and both stay.
  for (const auto [smaller_at, larger_keeps, smaller_keeps] : cases) {
    DrawnFace larger({400, 400}, 120), smaller({smaller_at, 400}, 100);
    Scene scene(kFbFormatNv12, {larger, smaller});
    const FbFace faces[] = {smaller.Record(1), larger.Record(2)};
    EXPECT_EQ(
        FbAnalyzeFace(&scene.heap, scene.picture, faces, MaskOf(kFbFaceReshaping), scene.cache),
        kFbOk);
    EXPECT_EQ(scene.cache.Find(1)->ready != 0, smaller_keeps) << smaller_at;
    // A withdrawn box shows as empty bounds, which is how a caller would learn of it.
    EXPECT_EQ(!IsEmpty(FbCachedFacePartBounds(scene.cache, faces[1], scene.picture.size)),
              larger_keeps);
    // Withdrawal does not undo the measurement: the box still counts as measured.
    EXPECT_TRUE(scene.cache.Find(1)->face_box.measured);
  }
}

TEST(Analysis, MeasuresTheSkinBesideCloseSetEyes) {
  DrawnFace drawn;
  FbFace face = drawn.Record();
  face.rect = drawn.Place({-300, -100, 600, 400});
  // Moving each eye 40 inwards cuts the distance between them from 200 to 120, while the drawn
  // skin stays as wide as before.
  face.eyes[0].x += 40;
  face.eyes[1].x -= 40;
  // Halfway between 1.5 eye distances and the skin's edge, or 2.2 when there is no skin.
  Scene with_skin(kFbFormatNv12, {drawn}), without(kFbFormatNv12, {});
  // With eyes 120 apart, 1.5 distances are 180 and 2.2 are 264, whose middle is 222. The reach of
  // 200 with skin puts the skin's edge at 220.
  for (const auto& [scene, reach] : {std::pair(&with_skin, 200), std::pair(&without, 222)}) {
    EXPECT_EQ(scene->Analyze({face}), kFbOk);
    EXPECT_NEAR(scene->cache.Find(1)->face_box.left_offset, -reach, 5);
    EXPECT_NEAR(scene->cache.Find(1)->face_box.right_offset, reach, 5);
  }
}

TEST(Analysis, BoxesAFaceWhoseRectangleEndsAtTheBorder) {
  DrawnFace drawn;
  Scene scene(kFbFormatNv12, {drawn});
  FbFace face = drawn.Record();
  face.rect.y = 202;  // in the work size, both of these round up
  // 202 and 758 add up to 960, the picture's height, so rounding both up can carry the lower edge
  // past the border. The box must be made all the same.
  face.rect.height = 758;
  EXPECT_EQ(scene.Analyze({face}), kFbOk);
  EXPECT_TRUE(scene.cache.Find(1)->face_box.done);
}

TEST(Analysis, StaysWithinTheCallersLandmarks) {
  DrawnFace drawn;
  Scene scene(kFbFormatNv12, {drawn});
  for (const int count : {0, 40, 62, 67, 68}) {
    // The vector holds exactly the points that are announced, so that a sanitizer can catch an
    // access beyond them.
    std::vector<FbPoint> points(drawn.landmarks.begin(), drawn.landmarks.begin() + count);
    FbFace face = drawn.Record();
    face.landmarks = points.data();
    face.landmark_count = count;
    EXPECT_EQ(scene.Analyze({face}), kFbOk);
    // The first 62 points are given and the last six are the inner lips, which the analysis fills
    // in together or not at all. With 67 there is no room for the sixth, so 62 remain; with 68 all
    // are present.
    EXPECT_EQ(std::ranges::count_if(points, IsPresent), count == 67 ? 62 : count);
    EXPECT_EQ(bool(scene.cache.Find(1)->ready & MaskOf(kFbEyelashes)), count > 0);
  }
}

TEST(Analysis, KeepsTheFirstErrorAndGoesOn) {
  DrawnFace drawn;
  Scene scene(kFbFormatNv12, {drawn});
  // The first face ends at column 1300 of 1280 and is refused. It stands before the good one, so
  // that a later success would have the chance to hide its error.
  const FbFace faces[] = {{.id = 2, .rect = {1200, 0, 100, 100}}, drawn.Record(1)};
  EXPECT_EQ(FbAnalyzeFace(&scene.heap, scene.picture, faces, kAllFeatures, scene.cache),
            kFbBadArgument);
  EXPECT_EQ(scene.cache.Find(1)->ready, kAllFeatures);
}

TEST(Analysis, ReportsAFailedAllocationAndRecoversFromIt) {
  const DrawnFace model({160, 100}, 70);
  Scene scene(kFbFormatNv12, {model}, 320, 240);
  // Each pass fails one allocation, the next in turn, and the loop ends when the analysis makes
  // too few to reach it.
  for (int nth = 0;; ++nth) {
    test::TestHeap heap;
    FaceCache cache;
    // The analysis fills in landmarks, so each pass starts from a fresh copy; otherwise lips found
    // earlier would hide a failed search.
    DrawnFace drawn = model;
    const FbFace face = drawn.Record(0);
    heap.FailAllocation(nth);
    const FbStatus status = AnalyzeFaces(&heap, scene.picture, {&face, 1}, cache, nullptr);
    if (!heap.has_failed()) break;
    // Only the search for the inner lips may fail unnoticed: they are then interpolated.
    if (status != kFbNoMemory) {
      EXPECT_EQ(cache.Find(1)->ready, kAllFeatures) << nth;
      EXPECT_TRUE(IsPresent(drawn.landmarks[kInnerLips[5]]));
    }
    // The retry uses the heap and the cache that the failure left, so a half-filled entry must not
    // stand in its way.
    EXPECT_EQ(AnalyzeFaces(&heap, scene.picture, {&face, 1}, cache, nullptr), kFbOk);
    EXPECT_EQ(cache.Find(1)->ready, kAllFeatures) << nth;
  }
}

// The sanitizers are the judge here.
TEST(Analysis, SurvivesAnyRectanglesThatPassTheCheck) {
  Scene scene(kFbFormatYuv444, {DrawnFace({80, 50}, 60)}, 160, 120);
  test::Random random(5);
  const auto any_rect = [&] {
    // The nested draw favours narrow rectangles, and the clamping below puts many of them right at
    // a border.
    const int width = random.Between(1, random.Between(1, 160));
    const int height = random.Between(0, 1) ? std::min(width, 120) : random.Between(0, 120);
    return FbRectClip({std::clamp(random.Between(-40, 200), 0, 160 - width),
                       std::clamp(random.Between(-40, 160), 0, 120 - height), width, height},
                      160, 120);
  };
  for (int tried = 0; tried < 600;) {
    DrawnFace drawn({random.Between(0, 160), random.Between(0, 120)}, random.Between(10, 60));
    FbFace face = drawn.Record();
    face.rect = any_rect();
    // One face in ten gets a roll from the whole range of int, far outside a half turn either way.
    face.roll = tried % 10 ? random.Between(-180, 180) : int(random.Next());
    for (FbRect& eye : face.eyes) eye = any_rect();
    // Only faces that pass the check are counted, so all 600 reach the analysis.
    if (!FaceFits(face, scene.picture.size)) continue;
    ++tried;
    scene.cache.Clear();
    const FbStatus status = scene.Analyze({face});
    EXPECT_TRUE(status == kFbOk || status == kFbBadArgument) << status;
  }
}

}  // namespace
}  // namespace vxcam::beauty
