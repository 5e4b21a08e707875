// Sequences through both entry points. The models may be retrained, so these are properties.
#include <functional>
#include <map>

#include "engines/face/detector/geometry.h"
#include "tests/engines/face/detector/finder.h"
#include "tests/support/scenes.h"

namespace vxcam::face {
namespace {

using test::FacePlacement;
using test::FaceScene;
using test::Overlap;

// Shows drawn scenes frame by frame to the beautifier's and HDR's video detectors and checks what
// must hold for any trained model: ids that last, rectangles that overlap the truth, and faces
// that come and go when they should. Scene draws a picture and keeps it, Covered hides part of
// one, and Show repeats one and returns the last frame's faces. Most tests first show a face for
// kFramesToFind frames, then change the scene, the timing or the memory on the same Finder, whose
// state carries over from frame to frame.
constexpr int kWidth = 240;
constexpr int kHeight = 160;
constexpr FacePlacement kMiddle = {120, 80, 50};
// Centred far outside the picture, so the scene is drawn with its background and no face.
constexpr FacePlacement kNobody = {-1000, 0, 10};

// Two whole scans at the default interval.
constexpr int kFramesToFind = 10;

// Drawing a scene takes longer than tracking it, and both entry points see the same ones.
const Picture& Scene(FacePlacement face) {
  // Kept for the whole run and keyed by all four numbers of the placement. References into a map
  // survive later insertions, so a returned picture stays valid.
  static std::map<std::array<double, 4>, Picture> scenes;
  const std::array key = {face.x, face.y, face.side, face.roll};
  if (!scenes.contains(key)) scenes.emplace(key, FaceScene(face, kWidth, kHeight));
  return scenes.at(key);
}

Picture Scene(FacePlacement first, FacePlacement second) {
  // A copy, so the second face is not drawn into the kept scene.
  Picture picture = Scene(first);
  test::DrawPortrait(picture, second);
  return picture;
}

// Blue stripes.
Picture Covered(Picture picture, FbRect cover) {
  for (int y = cover.y; y < Bottom(cover); ++y) {
    for (int x = cover.x; x < Right(cover); ++x) {
      test::LumaOf(picture).At(x, y) = (x + y) / 3 % 2 ? 10 : 250;
      // Chroma has half the rows, hence y / 2, and its two interleaved components get different
      // values.
      test::ChromaOf(picture).At(x, y / 2) = x % 2 ? 170 : 100;
    }
  }
  return picture;
}

// Shows the picture exactly `frames` times, as 4 gives three calls in the loop and the one
// returned. Zero still shows it once.
std::vector<FdFace> Show(Finder& finder, const Picture& picture, int frames) {
  while (--frames > 0) finder.Find(picture);
  return finder.Find(picture);
}

class Tracking : public testing::TestWithParam<Entry> {
 protected:
  Entry Video(uint32_t flags = 0) const { return GetParam().With(kFdFlagVideo | flags); }
};
INSTANTIATE_TEST_SUITE_P(, Tracking, testing::Values(kBeauty, kHdr),
                         testing::PrintToStringParamName());

// The swing moves by up to 55 / 7, about 8 pixels a frame. Growth takes the side from 30 to about
// 80, shrinking from 80 to about 36, and the tilt ends at 100 degrees, so the face has to pass
// from one roll to the next without losing its id.
TEST_P(Tracking, AMovingFaceKeepsItsIdAndASteadyRectangle) {
  const std::map<std::string, std::function<FacePlacement(double)>> kMotions = {
      {"drifting",
       [](double t) {
         return FacePlacement{60 + 3 * t, 60 + t, 50};
       }},
      {"swinging",
       [](double t) {
         return FacePlacement{60 + 55 * (1 - std::cos(t / 7)), 80, 50};
       }},
      {"growing",
       [](double t) {
         return FacePlacement{120, 80, 30 * std::pow(1.025, t)};
       }},
      {"shrinking",
       [](double t) {
         return FacePlacement{120, 80, 80 * std::pow(0.98, t)};
       }},
      {"tilting", [](double t) {
         return FacePlacement{120, 80, 50, 2.5 * t};
       }}};
  Entry entry = Video();
  entry.params.smoothing = 30;
  for (const auto& [name, place] : kMotions) {
    Finder finder(entry);
    std::vector<FdFace> faces = Show(finder, Scene(place(0)), kFramesToFind);
    ASSERT_EQ(faces.size(), 1u) << name;
    for (int t = 1; t <= 40; ++t) {
      SCOPED_TRACE(name + " " + std::to_string(t));
      // A copy, since the next line replaces the vector it comes from.
      const FdFace last = faces[0];
      faces = finder.Find(Scene(place(t)));
      ASSERT_EQ(faces.size(), 1u);
      EXPECT_EQ(faces[0].id, last.id);
      EXPECT_GT(Overlap(faces[0].rect, place(t).box()), 0.4);
      EXPECT_GT(Overlap(faces[0].rect, last.rect), 0.4);
      // A cascade reaches about 20 degrees, and without eyes the report lags it by as much again.
      EXPECT_NEAR(faces[0].reportRoll, place(t).roll, 20 + kMaxEyeTilt);
    }
  }
}

TEST_P(Tracking, ATremblingFaceIsReportedAtRest) {
  Finder finder(Video());
  FbRect last = {};
  for (int t = 0; t < 40; ++t) {
    // The face jumps by 3 pixels in x every frame and by up to 2 in y, a pattern that repeats
    // after six frames.
    const std::vector<FdFace> faces = finder.Find(Scene({120.0 + t % 2 * 3, 80.0 - t % 3, 50}));
    // The first 25 frames are for finding the face and settling. `last` is kept up to date during
    // them, so the first comparison has a rectangle to go by.
    if (t >= 25) {
      ASSERT_EQ(faces.size(), 1u);
      // A squared distance of 2 allows one pixel in each direction, less than the face itself
      // moves.
      EXPECT_LE(SquaredDistance(Centre(faces[0].rect), Centre(last)), 2);
      EXPECT_EQ(faces[0].rect.width, faces[0].rect.height);
    }
    if (!faces.empty()) last = faces[0].rect;
  }
}

TEST_P(Tracking, AFaceOutlastsACoverButNotItsDeparture) {
  Finder finder(Video());
  const Picture open = Scene(kMiddle);
  // The cover reaches 20 pixels past the face on each side, so nothing of it is left to detect.
  const Picture hidden = Covered(open, Grow(kMiddle.box(), 20, 20));
  const uint32_t id = Show(finder, open, kFramesToFind).at(0).id;
  for (const auto& [picture, missed] : {std::pair{&hidden, 1u}, {&open, 0u}}) {
    const std::vector<FdFace> faces = Show(finder, *picture, 4);
    ASSERT_EQ(faces.size(), 1u);
    // The id must be the same under the cover and after it, and only `missed` tells the two apart.
    EXPECT_EQ(std::pair(faces[0].id, faces[0].missed), std::pair(id, missed));
    EXPECT_GT(Overlap(faces[0].rect, kMiddle.box()), 0.5);
  }
  // The face walks out to the right by 4 pixels a frame, so it is followed to the edge and doesn't
  // just vanish.
  for (FacePlacement face = kMiddle; face.x < kWidth + 80; face.x += 4) finder.Find(Scene(face));
  EXPECT_TRUE(Show(finder, Scene(kNobody), kFramesToFind).empty());
  EXPECT_EQ(finder.ops().getPrimaryFace(finder), nullptr);
}

TEST_P(Tracking, ASecondFaceGetsANewIdAndTheCentralOneIsPrimary) {
  constexpr FacePlacement kAside = {36, 80, 36};
  // 0 sets no limit and two faces are expected; with 1 only the central one may be left.
  for (const uint32_t most_faces : {0, 1}) {
    Entry entry = Video(kFdFlagAdaptiveInterval | kFdFlagSizeRange | kFdFlagAngleRing);
    entry.params.regionWidthPercent = 100;
    entry.params.maxFacesKept = most_faces;
    Finder finder(entry);
    const uint32_t first = Show(finder, Scene(kAside), kFramesToFind).at(0).id;
    EXPECT_EQ(finder.ops().getPrimaryFace(finder)->id, first);

    const FacePlacement central = {140, 80, 42};
    EXPECT_EQ(Show(finder, Scene(kAside, central), 40).size(), 2 - most_faces);
    const FdFace* primary = finder.ops().getPrimaryFace(finder);
    ASSERT_NE(primary, nullptr);
    // Ids grow, so a larger one shows that the newcomer didn't take over the first face's id.
    EXPECT_GT(primary->id, first);
    EXPECT_GT(Overlap(primary->rect, central.box()), 0.5);
  }
}

TEST_P(Tracking, AResetForgetsTheFacesAndTheFrameBeingScanned) {
  // Five starting points in a row put the reset at each phase of the default interval of five
  // frames, in the middle of a scan as well as between scans.
  for (int frames = kFramesToFind; frames < kFramesToFind + 5; ++frames) {
    Finder finder(Video(kFdFlagConfirmAtOnce));
    ASSERT_EQ(Show(finder, Scene(kMiddle), frames).size(), 1u);
    finder.ops().reset(finder);
    // Faces are confirmed at once here, so anything left of the interrupted scan would show up
    // within these frames.
    for (int t = 0; t < 5; ++t) EXPECT_TRUE(finder.Find(Scene(kNobody)).empty());
  }
}

TEST_P(Tracking, ANewFrameSizeCarriesTheFaceOverAndNothingElse) {
  Finder finder(Video());
  const uint32_t id = Show(finder, Scene(kMiddle), kFramesToFind).at(0).id;
  // The new frame is 1.5 times as large, and so is the placement: 120, 80 and 50 become 180, 120
  // and 75.
  const FacePlacement larger = {180, 120, 75};
  const std::vector<FdFace> faces = finder.Find(FaceScene(larger, 360, 240));
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].id, id);
  EXPECT_GT(Overlap(faces[0].rect, larger.box()), 0.5);
  // Back at the old size, with nobody there: the face must not outlive this second change.
  for (int t = 0; t < 5; ++t) EXPECT_TRUE(finder.Find(Scene(kNobody)).empty());
}

TEST_P(Tracking, ThousandsOfFramesFitASmallPool) {
  // Declared before the Finder and so destroyed after it, as the pool lies in this memory.
  std::vector<uint8_t> memory(192 << 10);
  FbHeap* pool;
  ASSERT_EQ(JuxHdr2(memory.data(), memory.size(), &pool), kFbOk);
  Entry entry = Video(kFdFlagAdaptiveInterval);
  entry.params.minFaceSize = 28;
  Finder finder(entry, pool);
  const Picture face = FaceScene({40, 32, 34}, 80, 64);
  const Picture scenes[] = {face, face, Covered(face, {10, 4, 60, 56}), Picture(80, 64)};
  int found = 0;
  // Each picture stays for 25 frames, so of every 100 the face is open for 50, covered for 25 and
  // gone for 25. Of the 2000 frames 1000 show it openly, and over 700 finds leave room for the
  // time it takes to find it again. Memory held back per frame would use up the pool on the way.
  for (int t = 0; t < 2000; ++t) found += finder.Find(scenes[t / 25 % 4]).size();
  EXPECT_GT(found, 700);
}

TEST_P(Tracking, AnAbortOrAFailedAllocationIsReportedAndLosesNoFace) {
  Entry entry = Video();
  entry.params.scanInterval = 1;
  Finder finder(entry);
  const Picture picture = Scene(kMiddle);
  const uint32_t id = Show(finder, picture, kFramesToFind).at(0).id;
  // Asks for an abort when the counter is at 0 and then takes it to -1. Starting from 2, the third
  // call aborts.
  const auto count_down = [](void* calls, int, int) -> int32_t {
    return (*static_cast<int*>(calls))-- == 0;
  };
  for (int call = 0;; ++call) {
    int left = call;
    const FbStatus status = finder.Detect(ImageOf(picture), count_down, &left);
    EXPECT_EQ(status, left < 0 ? kFbAborted : kFbOk);
    EXPECT_EQ(finder.Faces().at(0).id, id);
    // The counter didn't run out, so the detection ended before the call that would have stopped
    // it, and all the earlier ones have been tried.
    if (left >= 0) break;
  }
  for (int nth = 0;; ++nth) {
    finder.heap.FailAllocation(nth);
    const FbStatus status = finder.Detect(ImageOf(picture));
    // Fewer allocations were made than `nth`, so each of them has failed once.
    if (!finder.heap.has_failed()) break;
    // Eyes that could not be sought are only missing from this frame.
    EXPECT_TRUE(status == kFbNoMemory || status == kFbOk) << nth;
    // A normal frame after the failure must still have the same face, so the failed one left the
    // track intact.
    EXPECT_EQ(finder.Find(picture).at(0).id, id) << nth;
  }
}

TEST_P(Tracking, SpareTimeGoesToMoreRollsAndALimitEndsTheScan) {
  Entry entry = Video();
  entry.params.maxDetections = 1;
  Finder finder(entry);
  // A frame costs 1 of a budget of 30, which leaves the detector time for rolls beyond the upright
  // one.
  const FdFrameTiming idle = {.frameCost = 1, .costBudget = 30};
  const auto show = [&](const Picture& picture, int frames) {
    const FdImage image = ImageOf(picture);
    while (frames-- > 0) finder.ops().detectFrame(finder, &image, nullptr, nullptr, &idle);
    return finder.Faces().size();
  };
  // The empty frames let the spare time take effect first; the lying face then has only four
  // frames to be found in.
  EXPECT_EQ(show(Scene(kNobody), 14), 0u);
  const FacePlacement lying = {60, 80, 40, -90};
  EXPECT_EQ(show(Scene(lying), 4), 1u);
  // An upright face joins the lying one, but maxDetections of 1 keeps the count at one.
  EXPECT_EQ(show(Scene(lying, {180, 80, 40}), kFramesToFind), 1u);
}

// A frame that was converted only around its face still holds older frames elsewhere.
TEST_P(Tracking, AShrinkingIntervalNeverScansWhatIsOutOfDate) {
  Finder finder(Video());
  // Two frames past the second whole scan, so the interval begins to shrink in the middle of a
  // round.
  Show(finder, Scene(kMiddle), kFramesToFind + 2);
  const Picture picture = Scene(kMiddle);
  const FdImage image = ImageOf(picture);
  const FdFrameTiming idle = {.frameCost = 1, .costBudget = 30};
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(finder.ops().detectFrame(finder, &image, nullptr, nullptr, &idle), kFbOk);
    // Scanning the converted picture and having converted only a region of it must not fall on the
    // same frame.
    EXPECT_FALSE(finder.state().converted_roi && finder.state().region_only);
  }
  EXPECT_EQ(finder.state().tuning.scan_interval, 1);
}

TEST_P(Tracking, AnAdaptiveIntervalGrowsWhileAFaceStays) {
  Finder finder(Video(kFdFlagAdaptiveInterval));
  const Picture picture = Scene(kMiddle);
  std::vector<int> scans;
  for (int frame = 1; frame < 30; ++frame) {
    finder.Find(picture);
    if (finder.state().converted_roi) scans.push_back(frame);
  }
  // The gaps are 1, 1, 1, 1, 2, 3, 4, 5, 5 and 5: the interval grows by one a scan while the face
  // stays, and stops at 5.
  EXPECT_EQ(scans, (std::vector{1, 2, 3, 4, 5, 7, 10, 14, 19, 24, 29}));
  Show(finder, Scene(kNobody), kFramesToFind);
  EXPECT_EQ(finder.state().tuning.scan_interval, 1);
}

TEST_P(Tracking, AnExhaustiveScanFindsAnyRollInOneFrame) {
  Entry entry = Video(kFdFlagConfirmAtOnce);
  entry.params.effortBias = 60;
  Finder finder(entry);
  finder.state().tuning.exhaustive_scan = true;
  // There is one frame only, so the roll can't be reached by turning through the ring. A tolerance
  // of 30 is one step between neighbouring rolls.
  EXPECT_NEAR(finder.Find(Scene({120, 80, 50, 90})).at(0).reportRoll, 90, 30);
}

}  // namespace
}  // namespace vxcam::face
