// What the detector finds in pictures. The models may be retrained, so these are properties.
#include "engines/face/detector/geometry.h"
#include "tests/engines/face/detector/finder.h"
#include "tests/support/scenes.h"

namespace vxcam::face {
namespace {

using test::FacePlacement;
using test::FaceScene;

constexpr FacePlacement kPlainFace = {150, 110, 80};

// The truth gives the centre, side and roll that were drawn. The size assertion leaves this helper
// before faces[0] is read, but the calling test goes on.
void ExpectOneFace(const std::vector<FdFace>& faces, FacePlacement truth) {
  SCOPED_TRACE(testing::Message() << "side " << truth.side << ", roll " << truth.roll);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_GT(test::Overlap(faces[0].rect, truth.box()), 0.5);
  // The difference is wrapped, so rolls of 179 and -179 are 2 degrees apart, not 358.
  EXPECT_LE(std::abs(WrapDegrees(faces[0].reportRoll - int(truth.roll))), 20);
}

// Luma bytes come first and shrink towards 0, while the chroma bytes after them shrink towards the
// neutral 128. With divisor 4, a chroma of 155 becomes 128 + 27 / 4 = 134. Dividing it outright
// would shift the colour as well.
Picture Dimmed(Picture picture, int divisor) {
  const size_t pixels = size_t(picture.width) * picture.height;
  for (size_t i = 0; i < picture.bytes.size(); ++i) {
    const int rest = i < pixels ? 0 : 128;
    picture.bytes[i] = uint8_t(rest + (picture.bytes[i] - rest) / divisor);
  }
  return picture;
}

// Only the luma is copied, and the chroma stays as the Picture constructor leaves it.
Picture GrayPicture(ConstPlane luma) {
  Picture picture(luma.width, luma.height);
  CopyPlane(luma, test::LumaOf(picture));
  return picture;
}

class Detection : public testing::TestWithParam<Entry> {};
INSTANTIATE_TEST_SUITE_P(, Detection, testing::Values(kBeauty, kHdr),
                         testing::PrintToStringParamName());

TEST_P(Detection, FindsOneFaceAtEveryPlaceSizeAndRoll) {
  Finder finder(GetParam());
  // The tilted rolls depend on the entry: 45 degrees for HDR, 30 and 60 for the other.
  const std::vector<int> rolls = GetParam().hdr() ? std::vector{0, 90, -90, 45, -45}
                                                  : std::vector{0, 90, -90, 30, -30, 60, -60};
  // One finder takes all these pictures in turn, so a face found in one must not show up in the
  // next.
  for (FacePlacement face : {FacePlacement{251, 63, 24}, {93, 158, 60}, {166, 121, 150}}) {
    for (const int roll : rolls) {
      face.roll = roll;
      ExpectOneFace(finder.Find(FaceScene(face)), face);
    }
  }
}

TEST_P(Detection, FindsFacesInTheDarkInTinyPicturesAndAtTinySizes) {
  Finder finder(GetParam());
  for (auto [divisor, scene] : {std::pair{4, SceneClass::kDark}, {7, SceneClass::kVeryDark}}) {
    ExpectOneFace(finder.Find(Dimmed(FaceScene(kPlainFace), divisor)), kPlainFace);
    // The scene class belongs to the picture searched last, so it has to be read before the next
    // search.
    EXPECT_EQ(finder.state().stats().scene_class, scene);
  }
  for (const FacePlacement face : {FacePlacement{48, 40, 36}, {51, 37, 17}}) {
    ExpectOneFace(finder.Find(FaceScene(face, 100, 80)), face);
  }
}

TEST_P(Detection, FindsNothingWhereThereIsNoFace) {
  // A face centred at x = -1000 falls outside the picture, so only the background is drawn.
  Picture oval = FaceScene({-1000, 0, 10});
  for (int y = 0; y < oval.height; ++y) {
    for (int x = 0; x < oval.width; ++x) {
      // The ellipse has half axes of 50 and 65 pixels. It has the colour and outline of a face but
      // no features, so colour and shape alone must not be enough.
      if (Square((x - 160) / 50.0) + Square((y - 120) / 65.0) > 1) continue;
      test::LumaOf(oval).At(x, y) = 170;
      // Chroma has half the rows of luma, and its two channels alternate along a row, with Cr in
      // the even bytes and Cb in the odd ones.
      test::ChromaOf(oval).At(x, y / 2) = x % 2 ? 110 : 155;
    }
  }
  Finder finder(GetParam());
  for (const Picture& picture :
       {Picture(320, 240), Picture(320, 240, 0), GrayPicture(test::RandomPlane(320, 240, 1)),
        GrayPicture(test::TexturedPlane(320, 240, 2)), oval}) {
    EXPECT_TRUE(finder.Find(picture).empty());
    EXPECT_EQ(finder.ops().getPrimaryFace(finder), nullptr);
  }
}

TEST_P(Detection, ReportsSeveralFacesWithinTheLimitsAsked) {
  const FacePlacement large = {115, 120, 80}, small = {262, 70, 30};
  Picture picture = FaceScene(large);
  test::DrawPortrait(picture, small);

  Finder finder(GetParam());
  ASSERT_EQ(finder.Detect(ImageOf(picture)), kFbOk);
  const FdFace* primary = finder.ops().getPrimaryFace(finder);
  ASSERT_NE(primary, nullptr);
  EXPECT_GT(test::Overlap(primary->rect, large.box()), 0.5);
  const std::vector<FdFace> faces = finder.Faces();
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_NE(faces[0].id, faces[1].id);
  EXPECT_EQ(finder.ops().reset(finder), kFbOk);
  EXPECT_TRUE(finder.Faces().empty());

  // Each call starts from the entry's own parameters, so a limit set by one call is gone in the
  // next.
  const auto find_with = [&](uint32_t FdParams::*field, uint32_t value) {
    FdParams params = GetParam().params;
    params.*field = value;
    EXPECT_EQ(finder.ops().setParams(finder, &params), kFbOk);
    return finder.Find(picture);
  };
  ExpectOneFace(find_with(&FdParams::minFaceSize, 50), large);
  ExpectOneFace(find_with(&FdParams::maxFaceSize, 45), small);
  // The region is about 198 of the 320 columns wide. The large face spans columns 75 to 155, while
  // the small one is centred on column 262.
  ExpectOneFace(find_with(&FdParams::regionWidthPercent, 62), large);
  // No picture can hold a face of this size, and the huge value must not wrap round to a small
  // one.
  EXPECT_TRUE(find_with(&FdParams::minFaceSize, UINT32_MAX).empty());

  // The limit ends each pair of scales at its first detection, and begins anew with each picture.
  const std::vector<FdFace> limited = find_with(&FdParams::maxDetections, 1);
  const uint32_t detections = finder.state().face_count;
  EXPECT_LE(detections, finder.state().scales.pairs().size());
  EXPECT_TRUE(SameFaces(finder.Find(picture), limited));
  EXPECT_EQ(finder.state().face_count, detections);
}

TEST_P(Detection, EveryEffortAndToleranceFindsAClearFace) {
  const FacePlacement face = {80, 62, 56};
  const Picture picture = FaceScene(face, 160, 120);
  // Tolerance is lowered only together with a positive effort bias, and each pair runs with both
  // sets of flags on a new finder.
  for (auto [bias, tolerance] : {std::pair{-100, 0}, {-50, 0}, {-20, 0}, {60, -50}, {95, -100}}) {
    for (const uint32_t flags : {0, 2}) {
      SCOPED_TRACE(testing::Message() << "bias " << bias << ", flags " << flags);
      Entry entry = GetParam();
      // This replaces the entry's parameters entirely, and whatever is not named here becomes
      // zero. The smallest size of 40 leaves room for the face of 56.
      entry.params = {.size = sizeof(FdParams),
                      .flags = flags,
                      .minFaceSize = 40,
                      .tolerance = tolerance,
                      .effortBias = bias};
      ExpectOneFace(Finder(entry).Find(picture), face);
    }
  }
}

TEST_P(Detection, TheAngleHintTurnsTheSearch) {
  const FacePlacement face = {150, 120, 70, 180};
  const Picture picture = FaceScene(face);
  FdImage image = ImageOf(picture);
  // The hint of 547 must first be brought into range, where it is -173. That is 7 degrees from the
  // face's roll of 180, so the hint need not be exact.
  image.angleHint = -173 + 720;
  ExpectOneFace(Finder(GetParam().With(kFdFlagAngleHint)).Find(image), face);
}

TEST_P(Detection, EyesAreOnTheEyesAndInTheFacesOwnOrder) {
  Entry entry = GetParam().With(kFdFlagEyes);
  // Both entries get the same rolls here, since the faces below include tilts that one of them
  // might not search by default.
  entry.params.rolls = kBeautyRolls;
  Finder finder(entry);
  for (const FacePlacement face : {FacePlacement{150, 110, 44},
                                   {150, 110, 66, 8},
                                   {160, 120, 130},
                                   {150, 110, 80, 90},
                                   {150, 110, 80, -90},
                                   {150, 110, 80, -60}}) {
    SCOPED_TRACE(testing::Message() << "side " << face.side << ", roll " << face.roll);
    const std::vector<FdFace> faces = finder.Find(FaceScene(face));
    ASSERT_EQ(faces.size(), 1u);
    // Eye A has to match the same eye of the face at every roll, even where the turned face puts
    // it on the other side of the picture. For a side of 80 its centre may be 8 pixels off.
    EXPECT_LE(SquaredDistance(Centre(faces[0].eyeRectA), face.eye(false)), Square(face.side / 10));
    EXPECT_LE(SquaredDistance(Centre(faces[0].eyeRectB), face.eye(true)), Square(face.side / 10));
    EXPECT_NEAR(faces[0].eyeRectA.width, face.side / 4, face.side / 16);
    EXPECT_NEAR(faces[0].reportRoll, face.roll, 7);
  }

  // The face is 80 wide and so over this limit: it is still reported, but with an empty eye
  // rectangle.
  entry.params.checkMaxWidth = 50;
  EXPECT_EQ(Finder(entry).Find(FaceScene(kPlainFace)).at(0).eyeRectA, FbRect{});
  // This finder was made before the limit was set, so the darkness alone decides. The HDR entry
  // then gives no eyes, while the other still does.
  EXPECT_EQ(finder.Find(Dimmed(FaceScene(kPlainFace), 7)).at(0).eyeRectA.width == 0, entry.hdr());
}

TEST_P(Detection, TheSecondPassFindsFacesOfOddColourAndPrefersTheLeastOdd) {
  const FacePlacement left = {85, 110, 44}, right = {235, 110, 44};
  Picture picture = FaceScene(left);
  test::DrawPortrait(picture, right);
  // Whether a byte is Cr or Cb depends on the parity of x in the picture, not in the rectangle, so
  // a rectangle may start at any column.
  const auto tint = [&](FbRect rect, uint8_t cb, uint8_t cr) {
    for (int y = rect.y; y < Bottom(rect); ++y) {
      for (int x = rect.x; x < Right(rect); ++x)
        test::ChromaOf(picture).At(x, y / 2) = x % 2 ? cb : cr;
    }
  };
  tint({0, 0, 320, 240}, 100, 160);
  // The background takes a skin tone, and the surroundings of both faces take the opposite: high
  // Cb and low Cr.
  for (const FacePlacement face : {left, right}) tint(Grow(face.box(), 33, 33), 160, 100);
  Finder one_pass(GetParam()), two_passes(GetParam().With(kFdFlagSecondPass));
  EXPECT_EQ(two_passes.Find(picture).size(), 2u);

  // The right face now has only its Cb out of place, while the left one has both channels wrong.
  // The second pass must then drop the left face, though it reported both before.
  tint(Grow(right.box(), 33, 33), 160, 160);
  EXPECT_TRUE(one_pass.Find(picture).empty());
  ExpectOneFace(two_passes.Find(picture), right);

  // Faces too dim for the first pass, in a picture without colour: the skin mask that the last
  // picture left behind has no say.
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      test::ChromaOf(picture).At(x, y / 2) = 128;
      const FbRect pixel = {x, y, 1, 1};
      for (const FacePlacement face : {left, right}) {
        // The two faces are 150 columns apart, so their grown boxes share no pixel and none is
        // divided twice.
        if (!IsEmpty(Intersect(pixel, Grow(face.box(), 10, 10))))
          test::LumaOf(picture).At(x, y) /= 8;
      }
    }
  }
  EXPECT_TRUE(one_pass.Find(picture).empty());
  EXPECT_EQ(two_passes.Find(picture).size(), 2u);
}

TEST(Confidence, IsPositiveForAFaceAndTheSameOnEveryWalk) {
  for (const uint32_t eyes : {0, int{kFdFlagEyes}}) {
    Finder finder(kHdr.With(kFdFlagConfidence | eyes));
    // With the eye flag the face is also turned by 90 degrees, which covers a confidence taken
    // from a turned face.
    const std::vector<FdFace> faces = finder.Find(FaceScene({150, 110, 80, eyes ? 90. : 0.}));
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_GT(faces[0].confidence, 0);
    EXPECT_LE(faces[0].confidence, 100);
    // Reading the faces again must not change what is reported.
    EXPECT_TRUE(SameFaces(finder.Faces(), faces));
  }
  EXPECT_EQ(Finder(kHdr).Find(FaceScene(kPlainFace)).at(0).confidence, 0);
}

struct BoxQuery {
  // The score, or the error less 100.
  int Ask(Finder& finder, const FdImage* small = nullptr) const {
    const FdImage image = ImageOf(picture);
    const FdDetectExRequest request = {0, &image, small, &box, angle};
    // No real score is as high as 1000, so that value coming back means that a successful call
    // wrote no score.
    int32_t score = 1000;
    const FbStatus status = finder.ops().detectEx(finder, &request, &score);
    return status == kFbOk ? score : status - 100;
  }

  Picture picture;
  FbRect box;
  int angle = 0;
};

BoxQuery QueryFor(FacePlacement face) { return {FaceScene(face), face.box(), int(face.roll)}; }

TEST(BoxCheck, TellsAFaceFromAWallInAnyPictureAtAnyAngle) {
  for (const FacePlacement face : {FacePlacement{150, 110, 47},
                                   {150, 110, 70, 90},
                                   {150, 110, 120, 180},
                                   {150, 110, 70, 25},
                                   {150, 110, 110, -130}}) {
    SCOPED_TRACE(testing::Message() << "side " << face.side << ", roll " << face.roll);
    Finder finder(kHdr);
    BoxQuery query = QueryFor(face);
    // The finder has seen no picture yet, so the check must work from the request alone. The next
    // query repeats it after a detection.
    EXPECT_GT(query.Ask(finder), 0);
    finder.Detect(ImageOf(query.picture));
    const int score = query.Ask(finder);
    EXPECT_TRUE(score > 0 && score <= 100) << score;
    // The finder last searched the picture with the face, but this blank one is passed, in another
    // width. A score above 0 would mean that the old picture was judged.
    query.picture = Picture(322, 240);
    EXPECT_EQ(query.Ask(finder), 0);
  }
}

// A turned face is cropped from an even pixel, whatever pixel its box starts at.
TEST(BoxCheck, ATurnedFaceScoresTheSameOneStepAside) {
  for (const int roll : {25, 60, -130}) {
    Finder finder(kHdr);
    const int score = QueryFor({150, 110, 70, double(roll)}).Ask(finder);
    EXPECT_GT(score, 0) << roll;
    // The base box starts at (115, 75), so with these steps all four pairings of odd and even
    // starts are covered.
    for (auto [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}}) {
      EXPECT_EQ(QueryFor({150. + dx, 110. + dy, 70, double(roll)}).Ask(finder), score)
          << roll << " " << dx << " " << dy;
    }
  }
}

TEST(BoxCheck, UsesTheSmallPictureWhileTheFaceIsLargeEnoughThere) {
  Finder finder(kHdr);
  // The full picture is blank, so a positive score can come only from the small one. In the
  // half-size picture the box becomes 60 wide at (100, 60), just where the face is drawn.
  BoxQuery query = {Picture(640, 480), {200, 120, 120, 120}};
  const Picture half = FaceScene({130, 90, 60});
  const Picture quarter = FaceScene({65, 45, 30}, 160, 120);
  FdImage small = ImageOf(half);
  EXPECT_GT(query.Ask(finder, &small), 0);
  finder.Detect(small);
  EXPECT_GT(query.Ask(finder, &small), 0);
  small = ImageOf(quarter);
  // At a quarter of the size the face is 30 wide, too small to use. The blank full picture is
  // judged instead and scores 0.
  EXPECT_EQ(query.Ask(finder, &small), 0);
  // A picture of 160 by 118 no longer has the proportions of 640 by 480.
  small.height = 118;
  EXPECT_EQ(query.Ask(finder, &small), kFbBadArgument - 100);
}

TEST(BoxCheck, JudgesThePictureThatIsPassedBetweenVideoFrames) {
  const BoxQuery query = QueryFor({230, 110, 60});
  const Picture earlier = FaceScene({80, 110, 60});
  Finder finder(kHdr.With(kFdFlagVideo));
  for (int frame = 0; frame < 13; ++frame) {
    // Ten frames establish a face on the left, then the picture changes. From there on, the box on
    // the right must be judged by its own pixels and not by the face that was tracked.
    finder.Find(frame < 10 ? earlier : query.picture);
    if (frame < 10) continue;
    EXPECT_GT(query.Ask(finder), 0) << frame;
  }
}

TEST(BoxCheck, RefusesBadBoxesAndSurvivesOddOnes) {
  Finder finder(kHdr);
  BoxQuery query = QueryFor(kPlainFace);
  // Each round makes a later allocation fail, until a round needs fewer allocations than that and
  // the loop ends. The same finder is used throughout, so it must stay usable after every failure.
  for (int nth = 0;; ++nth) {
    finder.heap.FailAllocation(nth);
    const int answer = query.Ask(finder);
    if (!finder.heap.has_failed()) break;
    EXPECT_EQ(answer, kFbNoMemory - 100);
  }
  // This puts the failing allocation out of reach for the rest of the test.
  finder.heap.FailAllocation(INT32_MAX / 2);
  // The accepted angles end at 180, which another test uses, so -180 is refused although it means
  // the same turn.
  for (const int angle : {-180, 181}) {
    EXPECT_EQ((BoxQuery{query.picture, query.box, angle}.Ask(finder)), kFbBadArgument - 100);
  }
  // In turn: no width, a negative start, a right edge at 321 of 320 columns, and a right edge that
  // overflows 32 bits.
  for (FbRect box :
       {FbRect{0, 0, 0, 50}, {-1, 0, 50, 50}, {271, 0, 50, 50}, {9, 9, INT32_MAX, 50}}) {
    EXPECT_EQ((BoxQuery{query.picture, box}.Ask(finder)), kFbBadArgument - 100);
  }

  const test::TestPlane odd = test::TexturedPlane(151, 99, 3);
  const FdImage image = {sizeof(FdImage), 151, 99, 151, kFdFormatGray, odd.data()};
  // These boxes cover the whole picture, its bottom right corner, its last pixel and a strip 5
  // rows high. Only the status is checked, as the score on a texture means nothing.
  for (FbRect box : {FbRect{0, 0, 151, 99}, {100, 48, 51, 51}, {150, 98, 1, 1}, {0, 9, 151, 5}}) {
    for (const int angle : {0, -90, 40}) {
      const FdDetectExRequest request = {0, &image, nullptr, &box, angle};
      int32_t score = 0;
      EXPECT_EQ(finder.ops().detectEx(finder, &request, &score), kFbOk);
    }
  }
}

}  // namespace
}  // namespace vxcam::face
