// What is done with face records, whatever found them: merging, choosing and reporting.
#include "engines/face/detector/confidence.h"
#include "engines/face/detector/merge.h"
#include "engines/face/detector/report.h"
#include "tests/engines/face/detector/finder.h"

namespace vxcam::face {
namespace {

class Faces : public testing::Test {
 protected:
  // The list takes over the released face, which is why the tests can tell from the heap's live
  // blocks whether dropped faces were freed.
  Face& Add(FbRect rect, uint32_t score, FdPose pass = {}) {
    Face& face = *HeapNew<Face>(&heap_).release();
    face.det_rect = face.first_rect = face.track.report_rect = rect;
    face.score = score;
    face.pass = pass;
    face.hits = 1;
    face.id = ++last_id_;
    faces_.Append(face);
    return face;
  }

  std::vector<FbRect> Rects() {
    std::vector<FbRect> rects;
    for (const Face& face : faces_) rects.push_back(face.track.report_rect);
    return rects;
  }

  // The list is given this heap, so the heap is declared first and destroyed last.
  test::TestHeap heap_;
  FaceList faces_{&heap_};
  uint32_t last_id_ = 0;
};

TEST_F(Faces, MergingAveragesClustersAndKeepsTheStrongerOfRivals) {
  // Worked numbers for the averages: in the first case x is (0 * 300 + 20 * 100) / 400 = 5, and in
  // the second 50 * 100 / 400 is cut to 12. In the case of large areas, 2048 * 2048 * 1024 is
  // exactly 2^32, which would be 0 in 32 bits and lose to the other face's 4,000,000,000.
  const struct {
    std::vector<std::tuple<FbRect, uint32_t, FdPose>> detections;
    std::vector<FbRect> merged;
  } cases[] = {
      // Averaged by score, unless of another size.
      {{{{0, 0, 100, 100}, 300, {}}, {{20, 8, 108, 108}, 100, {}}, {{0, 0, 130, 130}, 200, {}}},
       {{5, 2, 102, 102}}},
      // The third touches only the second, so it is a face of its own.
      {{{{0, 0, 100, 100}, 300, {}}, {{50, 0, 100, 100}, 100, {}}, {{100, 0, 100, 100}, 100, {}}},
       {{12, 0, 100, 100}, {100, 0, 100, 100}}},
      // A frontal face beats any profile, within a cluster and between clusters.
      {{{{0, 0, 100, 100}, 900, {0, 45}},
        {{0, 0, 70, 70}, 10, {}},
        {{0, 0, 300, 300}, 900, {0, 90}}},
       {{0, 0, 70, 70}}},
      // Other rolls do not blend; score times area decides, beyond 32 bits too.
      {{{{0, 0, 2048, 2048}, 1024, {30}}, {{9, 9, 2000, 2000}, 1000, {}}}, {{0, 0, 2048, 2048}}},
      {{}, {}},
  };
  for (const auto& [detections, merged] : cases) {
    faces_.Clear();
    for (const auto& [rect, score, pass] : detections) Add(rect, score, pass);
    FdMergeDetections(faces_);
    EXPECT_EQ(Rects(), merged);
    // Faces that were merged away must also have been freed.
    EXPECT_EQ(heap_.live_blocks(), int(merged.size()));
  }
}

TEST_F(Faces, ANewDetectionContinuesTheTrackThatItCovers) {
  FaceList aside(&heap_);
  Face& old = Add({0, 0, 100, 100}, 500);
  aside.Append(old);
  old.hits = 3;
  old.track.age_frames = 9;
  old.face_verdicts.Record(40, 1);
  old.eye_verdicts_b.Record(-1, -1);
  Face& fresh = Add({10, 0, 100, 100}, 400);
  // The new detection takes over the identity and history of the old record: id 1, hits 3 + 1 = 4,
  // age 9 and the recorded verdicts. Its detected rectangle is its own, at x = 10, but the
  // reported one stays at 0, so the visible box does not jump.
  EXPECT_EQ(FdResolveOverlap(faces_, old, kFdFlagVideo | kFdFlagConfidence | kFdFlagEyeScores, {}),
            &fresh);
  EXPECT_EQ(fresh.eye_verdicts_b.tally, -1);
  // The old record has left its own list, although only faces_ was passed.
  EXPECT_TRUE(aside.empty());
  EXPECT_EQ(std::tuple(fresh.id, fresh.hits, fresh.track.age_frames, fresh.face_verdicts.Mean(),
                       fresh.det_rect.x, fresh.track.report_rect.x),
            std::tuple(1u, 4u, 9u, 40, 10, 0));

  Face& profile = Add({12, 0, 100, 100}, 900, {0, 45});
  // The frontal face wins against a profile with over twice its score. With mark_only the loser
  // stays in the list, marked dead, and so the second call finds no contest and returns null.
  EXPECT_EQ(FdResolveOverlap(faces_, fresh, 0, {.mark_only = true}), &fresh);
  EXPECT_TRUE(profile.dead());
  EXPECT_EQ(FdResolveOverlap(faces_, fresh, 0, {}), nullptr);
}

TEST_F(Faces, OnlyAnEstablishedFaceWinsAContest) {
  Face& face = Add({0, 0, 100, 100}, 500);
  face.hits = 5;
  Add({90, 0, 106, 106}, 900);
  // The two share only 10 columns. A lenient call lets that pass, while a strict one makes them
  // compete.
  EXPECT_EQ(FdResolveOverlap(faces_, face, 0, {.lenient = true}), nullptr);
  EXPECT_EQ(FdResolveOverlap(faces_, face, 0, {}), &face);
  // Winning against a stronger rival costs two hits. With the remaining 3, the face loses to the
  // same rival next time.
  EXPECT_EQ(face.hits, 3u);
  Face& rival = Add({90, 0, 106, 106}, 900);
  EXPECT_EQ(FdResolveOverlap(faces_, face, 0, {}), &rival);
  // Both earlier faces have been freed, so the reference to the first must not be used from here
  // on.
  EXPECT_EQ(heap_.live_blocks(), 1);
}

TEST_F(Faces, OfOverlappingReportsTheOlderThenTheStrongerStays) {
  // In the upper pair age 12 beats age 3 despite the lower score. In the lower row the ages are
  // equal, so 101 beats 100. An overlap of 30 columns in 100 is too much, but the last face
  // overlaps its neighbour by just 25 and stays.
  Add({0, 0, 100, 100}, 900).track.age_frames = 3;
  Add({70, 0, 100, 100}, 100).track.age_frames = 12;
  Add({0, 300, 100, 100}, 100);
  Add({70, 300, 100, 100}, 101);
  Add({145, 300, 100, 100}, 1);
  FdSuppressOverlaps(faces_);
  EXPECT_EQ(Rects(),
            (std::vector<FbRect>{{70, 0, 100, 100}, {70, 300, 100, 100}, {145, 300, 100, 100}}));
}

TEST_F(Faces, ThePrimaryFaceChangesSlowlyUnlessTheCountDoes) {
  // This face is centred on (160, 120), the middle of the picture, and the other is 60 pixels to
  // its right.
  Face& central = Add({140, 100, 40, 40}, 1);
  Face& aside = Add({200, 100, 40, 40}, 1);
  PrimaryFace primary;
  const auto select = [&](uint32_t count) {
    primary.Select(faces_, count, 320, 240);
    return primary.Find(faces_);
  };
  aside.weight = 90;  // exactly makes up for its distance
  EXPECT_EQ(select(2), &central);
  aside.weight = 91;
  // The better face has to lead for 20 selections in a row before it takes over.
  for (int frame = 1; frame <= 20; ++frame) EXPECT_EQ(select(2), frame < 20 ? &central : &aside);
  aside.weight = 0;
  // The change back is just as slow, so one selection is not enough. A new face count, as in the
  // next call, skips the wait.
  EXPECT_EQ(select(2), &aside);
  EXPECT_EQ(select(3), &central);
}

TEST_F(Faces, ReportsSumUpTheVerdicts) {
  Face& face = Add({1, 2, 30, 30}, 1);
  Settings settings = {.flags = kFdFlagConfidence};
  // A still picture reports the latest verdict alone. The values fit doubling with a cap at 100:
  // 30 gives 60, and 70 gives 100 rather than 140.
  for (auto [measured, reported] : {std::pair{30, 60}, {70, 100}, {kNotMeasured, 0}, {-1, -1}}) {
    face.face_verdicts.latest = measured;
    EXPECT_EQ(Report(face, settings)->confidence, reported);
  }

  settings.flags |= kFdFlagVideo | kFdFlagEyeScores;
  EXPECT_FALSE(IsReportable(face, settings));
  for (const int score : {30, -1, 40, 50}) face.face_verdicts.Record(score, std::min(score, 1));
  // The 999 must have dropped out of the record, since the 20 reported below is the mean of the
  // last three scores.
  for (const int score : {999, 10, 20, 30}) face.eye_verdicts_a.Record(score, 1);
  face.eye_verdicts_b.Record(0, -1);
  face.eyeRectA = face.eyeRectB = {5, 5, 8, 8};
  // Report writes its results into the face itself, eye rectangles included, so the calls must go
  // from few misses to many.
  const auto report = [&](int miss_count) {
    face.miss_count = miss_count;
    Report(face, settings);
    return std::array{face.confidence, face.eyeScoreA, face.eyeScoreB, face.extraScore,
                      face.eyeRectA.width};
  };
  EXPECT_EQ(report(2), (std::array{30, 20, -1, 20, 8}));
  // Three misses clear the eye results but keep the confidence, and a fourth clears that too.
  EXPECT_EQ(report(3), (std::array{30, 0, 0, 0, 0}));
  EXPECT_EQ(report(4), (std::array{0, 0, 0, 0, 0}));
}

TEST(Confidence, FollowsItsCurves) {
  // The sums lie on both sides of a step, such as 399 and 400. The curves cross: at 848 a still
  // picture scores higher, at 2000 video does.
  for (auto [sum, still, video] : {std::array{199, -1, -1},
                                   {399, 0, 0},
                                   {400, 2, 1},
                                   {848, 51, 38},
                                   {992, 56, 51},
                                   {2000, 99, 100}}) {
    EXPECT_EQ(FaceConfidenceOf(sum, false), still) << sum;
    EXPECT_EQ(FaceConfidenceOf(sum, true), video) << sum;
  }
}

}  // namespace
}  // namespace vxcam::face
