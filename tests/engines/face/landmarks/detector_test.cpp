// The landmark detector through its factory, on a real face.
#include "engines/common/image.h"
#include "engines/face/landmarks/shape.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"
#include "vxcam/face_heap.h"

namespace vxcam::face {
namespace {

using test::TestPlane;
using Points = std::vector<FbPoint>;

// Owns a detector for the length of a test. Unless a heap is passed in, memory comes from the
// member heap, which outlives the detector because the destructor's body runs before the members
// go. A heap passed in stays the caller's and must live longer than this object.
class Detector {
 public:
  explicit Detector(FfdParams params = {}, FbHeap* own_heap = nullptr) {
    EXPECT_EQ(FfdGetFactory()->create_with_params(own_heap ? own_heap : &heap, &params, &self),
              kFbOk);
    ops = self->ops;
  }
  ~Detector() { ops->destroy(self); }

  FbStatus Add(FfdFaceInput face) { return ops->add_face(self, &face); }
  FbStatus Process(TestPlane picture) {
    const FbImage image = GrayImage(picture);
    return ops->process(self, &image);
  }
  // The count starts at -1 so that a call that leaves it unset can't pass for one that found no
  // points. The range is built whatever the status, so the call has to write the count on failure
  // too.
  Points Landmarks(int index, FbStatus expected = kFbOk) {
    const FbPoint* points = nullptr;
    int32_t count = -1;
    EXPECT_EQ(ops->get_landmarks(self, index, &points, &count), expected);
    return {points, points + count};
  }
  // Reads face 0, so it suits a detector that is given one face per image.
  Points Fit(const TestPlane& picture, FfdFaceInput face) {
    EXPECT_EQ(Add(face), kFbOk);
    EXPECT_EQ(Process(picture), kFbOk);
    return Landmarks(0);
  }

  test::TestHeap heap;
  FfdDetector* self = nullptr;
  const FfdDetectorOps* ops = nullptr;
};

// The portrait at twice its size, which all four levels can fit. The eyes are 166 pixels apart.
const TestPlane& Portrait() {
  static const TestPlane doubled = [] {
    const Picture picture = test::Portrait();
    const ConstPlane luma = test::LumaOf(picture);
    return TestPlane::Generate(1000, 1000, [&](int x, int y) {
      // An even column takes one source column and an odd one the mean of two: 3 lies between 1
      // and 2. Rows go the same way.
      const int x0 = x / 2, x1 = (x + 1) / 2, y0 = y / 2, y1 = (y + 1) / 2;
      return (luma.At(x0, y0) + luma.At(x1, y0) + luma.At(x0, y1) + luma.At(x1, y1)) / 4;
    });
  }();
  return doubled;
}

// As the face detector typically sees a face: the eyes are off by 4 % of their distance.
const FfdFaceInput kFace = {
    .rect = {360, 280, 340, 340}, .eyes = {{448, 386}, {604, 370}}, .id = 7, .mouth = {544, 552}};

double Distance(FbPoint a, FbPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

double MeanDistance(const Points& a, const Points& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += Distance(a[i], b[i]);
  return sum / a.size();
}

FbPoint EyeOf(const Points& points, int eye) {
  FbPoint sum = {};
  for (const FbPoint p : landmarks::kEye[eye].Of(points)) sum = {sum.x + p.x, sum.y + p.y};
  return {sum.x / 6, sum.y / 6};
}

// From places marked by hand: the eyes, the base of the nose, the mouth's corners and the chin.
double ErrorOf(const Points& p) {
  // Points and marks pair up by position: 29 is the base of the nose, 32 and 38 are the mouth's
  // corners and 54 is the chin. As this is a mean of six, one point that is 60 pixels off adds 10.
  return MeanDistance({EyeOf(p, 0), EyeOf(p, 1), p[29], p[32], p[38], p[54]},
                      {{444, 380}, {610, 374}, {534, 502}, {458, 560}, {610, 554}, {536, 664}});
}

TEST(Landmarks, FitThePortraitWithEitherStrategy) {
  FfdFaceInput without_mouth = kFace, turned = kFace;
  without_mouth.mouth = {};
  turned.mode_weights[0] = 45;
  for (const FfdFaceInput& face : {kFace, without_mouth, turned})
    EXPECT_LT(ErrorOf(Detector().Fit(Portrait(), face)), 11);
  for (const uint32_t levels : {1, 2, 3})
    EXPECT_LT(ErrorOf(Detector({.levels = levels}).Fit(Portrait(), kFace)), 15) << levels;
}

// The fit itself is not judged: from this start it takes the portrait's chin for the mouth.
TEST(Landmarks, ABareRectangleRestartsFromTheFittedEyesAndMouth) {
  Detector detector;
  const Points points = detector.Fit(Portrait(), {.rect = kFace.rect});
  // The input left the eyes and mouth at zero, so what the detector holds there now was written
  // during the fit.
  const FfdFaceInput& restarted = *detector.ops->get_face(detector.self, 0);
  for (const int eye : {0, 1}) EXPECT_LT(Distance(restarted.eyes[eye], EyeOf(points, eye)), 30);
  EXPECT_LT(Distance(restarted.mouth, points[45]), 60);
}

TEST(Landmarks, AreTheSameOnEveryMachineAndHeap) {
  std::vector<uint64_t> block(1 << 17);
  FbHeap* pool = nullptr;
  ASSERT_EQ(FfdCreateHeap(block.data(), 8 * block.size(), &pool), kFbOk);
  const Points points = Detector().Fit(Portrait(), kFace);
  EXPECT_EQ(Detector({}, pool).Fit(Portrait(), kFace), points);
  // Unsigned, so that it wraps in a defined way and gives the same value everywhere.
  uint32_t hash = 0;
  for (const FbPoint p : points) hash = (hash * 31 + p.x) * 31 + p.y;
  EXPECT_EQ(hash, 17830539u) << "this changes with the trained model";
}

TEST(Landmarks, TurnWithThePicture) {
  TestPlane picture = Portrait();
  FfdFaceInput face = kFace;
  Points expected = Detector().Fit(picture, face);
  // A quarter turn clockwise: (448, 386) goes to (613, 448). Picture, given points and expected
  // points are turned once more in each round, so the turns add up.
  const auto turn = [](FbPoint& p) { p = {999 - p.y, p.x}; };
  // The given eyes rise by 16 over 156 pixels, a roll of nearly -6 degrees. The turns make that
  // 84, 174 and 264, and the last is reported as -96.
  for (const int expected_roll : {84, 174, -96}) {
    // Looks up where a pixel came from, the inverse of turn. The new plane is complete before it
    // replaces the one the lambda reads.
    picture = TestPlane::Generate(1000, 1000, [&](int x, int y) { return picture.At(y, 999 - x); });
    for (FbPoint* p : {&face.eyes[0], &face.eyes[1], &face.mouth}) turn(*p);
    std::ranges::for_each(expected, turn);
    Detector detector;
    EXPECT_LT(MeanDistance(detector.Fit(picture, face), expected), 6) << expected_roll;
    int32_t roll = 0;
    EXPECT_EQ(detector.ops->get_face_values(detector.self, 0, &roll, nullptr, nullptr), kFbOk);
    EXPECT_NEAR(roll, expected_roll, 1);
  }
}

TEST(Landmarks, TrustedEyesAreKept) {
  const Points points = Detector({.flags = kFfdTrustEyes}).Fit(Portrait(), kFace);
  // The given eyes are about 7 pixels from the marked ones, so a bound of 3 tells eyes that were
  // kept from eyes that moved to the marks.
  for (const int eye : {0, 1}) EXPECT_LT(Distance(EyeOf(points, eye), kFace.eyes[eye]), 3);
}

TEST(Landmarks, AbsurdFacesHarmNeitherTheDetectorNorTheirNeighbour) {
  const int32_t values[] = {0, 1, -1, 30, 500, 520, 999, 2040, -3000, 600000, INT32_MAX, INT32_MIN};
  test::Random random(5);
  const auto any = [&] { return values[random.Between(0, std::size(values) - 1)]; };
  const Points alone = Detector().Fit(Portrait(), kFace);
  for (const uint32_t flags : {0u, kFfdTrustEyes | kFfdTracking}) {
    Detector detector({.flags = flags});
    for (int image = 0; image < 3; ++image) {
      for (int id = 10; id < 130; ++id) {
        // Braces evaluate from left to right, so the draws fall in the same order with every
        // compiler. The leading 60 is the struct's size.
        FfdFaceInput face = {60,
                             {any(), any(), any(), 0},
                             any(),
                             {{any(), any()}, {any(), any()}},
                             id,
                             {any(), any()},
                             {any(), id % 4 ? 0 : any()}};
        // Every third face gets eyes in one row, in the same place for even ids and 64 pixels
        // apart for odd ones. Flipping a bit can't overflow, as adding 64 to INT32_MAX would.
        if (id % 3 == 0) face.eyes[1] = {face.eyes[0].x ^ (id % 2 * 64), face.eyes[0].y};
        detector.Add(face);
      }
      ASSERT_EQ(detector.Add(kFace), kFbOk);
      ASSERT_EQ(detector.Process(Portrait()), kFbOk);
      // Absurd faces that were accepted come before this one, so its index has to be looked up.
      const Points last = detector.Landmarks(detector.ops->find_face(detector.self, kFace.id));
      // With the flags set, the points may differ from a plain fit and need only arrive. Without
      // them they must match exactly in all three images.
      EXPECT_TRUE(flags != 0 || last == alone);
    }
  }
}

TEST(Landmarks, AFaceTooSmallIsOnlyPlaced) {
  Detector detector;
  // Eyes 10 pixels apart or in one spot are too close to fit, while 40 pixels are enough. The
  // status tells this for each face, and processing as a whole still succeeds.
  detector.Add({.eyes = {{100, 100}, {110, 100}}});
  detector.Add({.eyes = {{100, 100}, {100, 100}}});
  detector.Add({.eyes = {{100, 100}, {140, 100}}});
  EXPECT_EQ(detector.Process(Portrait()), kFbOk);
  EXPECT_LT(Distance(EyeOf(detector.Landmarks(0, kFfdNotFitted), 1), {110, 100}), 2);
  detector.Landmarks(1, kFfdNotFitted);
  detector.Landmarks(2, kFbOk);
  EXPECT_TRUE(detector.Landmarks(3, kFfdNoSuchFace).empty());
}

TEST(Landmarks, SurviveEveryFailedAllocation) {
  test::TestHeap heap;
  heap.FailAllocation(0);
  const FfdParams params;
  FfdDetector* none = nullptr;
  EXPECT_EQ(FfdGetFactory()->create_with_params(&heap, &params, &none), kFbNoMemory);
  for (int nth = 0;; ++nth) {
    Detector detector;
    // Set after construction, so the count starts with adding the face. Each round lets one more
    // allocation succeed, and the loop ends once a run gets by without reaching the failing one.
    detector.heap.FailAllocation(nth);
    FbStatus status = detector.Add(kFace);
    if (status == kFbOk) status = detector.Process(Portrait());
    // Only a refiner may be left out in silence.
    EXPECT_TRUE(status == kFbNoMemory || (status == kFbOk && ErrorOf(detector.Landmarks(0)) < 11));
    if (!detector.heap.has_failed()) break;
  }
}

TEST(Tracking, HoldsAStillFaceAndFollowsAMovingOne) {
  Detector detector({.flags = kFfdTracking});
  FfdFaceInput face = {.eyes = {{444, 380}, {610, 374}}, .id = 7, .mouth = {534, 560}};
  const Points first = detector.Fit(Portrait(), face);
  const Points second = detector.Fit(Portrait(), face);
  EXPECT_LT(MeanDistance(second, first), 5);

  for (FbPoint* p : {&face.eyes[0], &face.eyes[1], &face.mouth}) p->x -= 60;
  const TestPlane moved(Portrait().view().Crop({60, 0, 940, 1000}));
  Points followed = detector.Fit(moved, face);
  const Points fresh = Detector({.flags = kFfdTracking}).Fit(moved, face);
  // A detector without history lands elsewhere, which shows that the earlier images had a say.
  EXPECT_NE(followed, fresh);
  for (FbPoint& p : followed) p.x += 60;
  EXPECT_LT(ErrorOf(followed), 11);

  detector.ops->clear_caches(detector.self);
  EXPECT_EQ(detector.Fit(moved, face), fresh);
}

TEST(Tracking, KeepsARecordForItsIdUntilTheThirtiethImage) {
  Detector detector({.flags = kFfdTracking});
  detector.Add({.id = 5});
  for (int image = 1; image <= 30; ++image) {
    detector.Add({.id = 7});
    // The detector and one record each for ids 5 and 7. Id 5 was added for image 1 alone, yet its
    // record is still there before the thirtieth ageing.
    EXPECT_EQ(detector.heap.live_blocks(), 3);
    detector.ops->age_faces(detector.self);
    detector.ops->age_faces(detector.self);  // nothing is current, so nothing ages
  }
  EXPECT_EQ(detector.heap.live_blocks(), 2);
  EXPECT_EQ(detector.heap.allocations(), 3);
}

TEST(LandmarkKit, RefusesMisuse) {
  const FfdFactory& factory = *FfdGetFactory();
  EXPECT_EQ(factory.get_info()->size, sizeof(FfdInfo));
  FfdDetector* out = nullptr;
  const FfdParams good, bad = {.size = 16};
  EXPECT_EQ(factory.create_with_params(SystemHeap(), nullptr, &out), kFbBadArgument);
  EXPECT_EQ(factory.create_with_params(SystemHeap(), &bad, &out), kFbBadStructSize);
  EXPECT_EQ(factory.create_with_params(nullptr, &good, &out), kFbFailed);

  Detector d;
  EXPECT_EQ(d.Add({.size = 56}), kFbBadStructSize);
  EXPECT_EQ(d.Add({.rect = {0, 0, 1, 4097}}), kFfdFaceOutOfRange);
  EXPECT_EQ(d.Add({.eyes = {{1, 1}, {2050, 1}}}), kFfdFaceOutOfRange);
  // Differs from the face refused above by its roll and one zero coordinate, and with these the
  // same 2050 passes.
  EXPECT_EQ(d.Add({.roll = -180, .eyes = {{1, 0}, {2050, 1}}}), kFbOk);
  EXPECT_EQ(d.ops->face_count(d.self), 1);
  EXPECT_EQ(d.ops->get_face(d.self, 0)->roll, 0);
  EXPECT_EQ(d.ops->get_face(d.self, 1), nullptr);
  EXPECT_EQ(d.ops->find_face(d.self, 9), -1);
  EXPECT_EQ(d.ops->get_face_values(d.self, 1, nullptr, nullptr, nullptr), kFfdNoSuchFace);
  EXPECT_EQ(d.ops->get_landmarks(d.self, 0, nullptr, nullptr), kFbBadArgument);

  const FbImage interleaved = {kFbFormatYuyv, 8, 8}, no_pixels = {kFbFormatNv21, 8, 8};
  // This image has no pixels either, so the answer shows that the format is checked first. The
  // null detector below is caught even before that.
  EXPECT_EQ(d.ops->process(d.self, &interleaved), kFfdUnsupportedFormat);
  EXPECT_EQ(d.ops->process(d.self, &no_pixels), kFbBadArgument);
  EXPECT_EQ(d.ops->process(nullptr, &interleaved), kFbBadArgument);
}

}  // namespace
}  // namespace vxcam::face
