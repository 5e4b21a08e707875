// The contract of the two entry points: creation, parameters, progress and memory.
#include "tests/engines/face/detector/finder.h"

namespace vxcam::face {
namespace {

constexpr uint32_t kFull = sizeof(FdParams);

// At a roll that has it looked at twice.
Picture SmallScene() { return test::FaceScene({80, 60, 52, -40}, 160, 120); }

// Tests of this fixture run once for each entry point and get the entry from GetParam().
class Interface : public testing::TestWithParam<Entry> {};
INSTANTIATE_TEST_SUITE_P(, Interface, testing::Values(kBeauty, kHdr),
                         testing::PrintToStringParamName());

TEST_P(Interface, CreationChecksItsParametersAndOnlyHdrReleasesTheHeap) {
  const bool hdr = GetParam().hdr();
  static constexpr int16_t kNone[] = {kFdRollsEnd};
  static constexpr int16_t kOdd[] = {0, -180, kFdRollsEnd};
  // `size` says how much of the record counts. In the second case it ends inside `rolls`, so the
  // empty list goes unseen; the same list in a full record is a bad argument.
  const std::pair<FdParams, FbStatus> cases[] = {
      {{.size = 1, .flags = 0x1000}, kFbOk},
      {{.size = offsetof(FdParams, rolls) + 1, .rolls = kNone}, kFbOk},
      {{kFull, kFdFlagCreateReturnsOne}, 1},
      {{kFull, kFdFlagConfidence}, hdr ? kFbOk : kFbUnsupported},
      {{kFull, kFdFlagEyeScores | kFdFlagVideo}, hdr ? kFbOk : kFbUnsupported},
      {{kFull, kFdFlagEyeScores}, kFbUnsupported},
      {{kFull, 0x4000}, kFbUnsupported},
      {{.size = kFull, .rolls = kOdd}, kFbUnsupported},
      {{.size = kFull, .rolls = kNone}, kFbBadArgument},
      {{.size = kFull, .regionHeightPercent = 101}, kFbBadArgument},
      {{.size = kFull, .smoothing = 101}, kFbBadArgument},
      {{.size = kFull, .tolerance = -101}, kFbBadArgument},
      {{.size = kFull, .effortBias = 101}, kFbBadArgument},
  };
  for (const auto& [params, status] : cases) {
    SCOPED_TRACE(&params - &cases[0].first);
    // A new heap for each case, because its count of releases is checked below.
    test::TestHeap heap;
    FdDetector* detector = nullptr;
    EXPECT_EQ(GetParam().create(&heap, &params, &detector), status);
    // A status may be positive and still mean success, as the 1 of kFdFlagCreateReturnsOne does,
    // so the sign decides and not equality with kFbOk.
    ASSERT_EQ(detector != nullptr, status >= 0);
    if (detector) detector->ops->destroy(detector);
    // The bool counts as 1 or 0: one release through the Hdr entry, whether or not creation
    // succeeded, and none through the other.
    EXPECT_EQ(heap.releases(), hdr);
  }

  // Refused before `out` is touched; the heap is released all the same.
  FdDetector untouched, *detector = &untouched;
  const FdParams too_short = {0}, too_long = {8192};
  const std::pair<const FdParams*, FdDetector**> refused[] = {
      {&too_short, &detector}, {&too_long, &detector}, {nullptr, nullptr}};
  for (const auto& [params, out] : refused) {
    test::TestHeap heap;
    EXPECT_EQ(GetParam().create(&heap, params, out), kFbBadArgument);
    EXPECT_EQ(heap.releases(), hdr);
  }
  // The marker is still in place, so none of the refusals wrote to `out`.
  EXPECT_EQ(detector, &untouched);
  test::TestHeap heap;
  // Without a heap the status is a different one, and `out` is cleared rather than left alone.
  EXPECT_EQ(GetParam().create(nullptr, nullptr, &detector), kFbFailed);
  EXPECT_EQ(detector, nullptr);

  ASSERT_EQ(GetParam().create(&heap, nullptr, &detector), kFbOk);
  // Null parameters are accepted and give defaults; here the number of detections has no practical
  // limit.
  EXPECT_EQ(static_cast<Detector*>(detector)->settings.max_detections, uint32_t{INT32_MAX});
  EXPECT_EQ(detector->ops->getVersion(detector), 0x1001eu);
  for (auto [mode, status] : {std::pair{0, kFbOk}, {2, kFbUnsupported}, {-1, kFbBadArgument}}) {
    EXPECT_EQ(detector->ops->setMode(detector, mode), status);
  }
  FdFace face, *out = &face;
  EXPECT_EQ(detector->ops->detectEx(detector, nullptr, &out),
            hdr ? kFbBadArgument : kFbUnsupported);
  // The entry that doesn't support the call clears `out`, while the one that refuses the null
  // image leaves it as it was.
  EXPECT_EQ(out, hdr ? &face : nullptr);
  detector->ops->destroy(detector);
}

TEST(Passes, FollowTheModeAndTheViews) {
  static constexpr int16_t kUpright[] = {0, kFdRollsEnd};
  // A pose is a roll and then a yaw. `distinct` counts different rolls only: the first case has
  // seven poses, but {0, 45} and {0, 90} repeat roll 0, which leaves five.
  const struct {
    uint32_t flags;
    const int16_t* rolls;
    std::vector<FdPose> poses;
    int distinct;
  } cases[] = {
      {2, nullptr, {{0}, {90}, {-90}, {45}, {-45}, {0, 45}, {0, 90}}, 5},
      {kFdFlagAngleHint | kFdFlagNoHalfProfiles, nullptr, {{0}, {45}, {-45}, {0, 90}}, 3},
      {kFdFlagVideo, kUpright, {{0}, {0, 45}, {0, 90}, {0}}, 1},
      {0x28021, nullptr, {{0}, {45}, {0}, {-45}}, 3},
  };
  for (const auto& [flags, rolls, poses, distinct] : cases) {
    Finder finder({JuxHdr1, {.size = kFull, .flags = flags, .rolls = rolls}});
    EXPECT_TRUE(std::ranges::equal(finder.state().passes.poses, poses)) << flags;
    EXPECT_EQ(finder.state().passes.distinct_rolls, distinct);
  }
}

TEST(Parameters, AreCompletedOnceAndCommittedWholeOrNotAtAll) {
  // A minimum size above the maximum drops both limits to 0. The other values are pulled into
  // range: intervals of 20 and 11 become 10, a miss limit of 45 becomes 30, and -1 held frames
  // become 0.
  Finder finder({JuxHdr1,
                 {.size = kFull,
                  .flags = kFdFlagVideo,
                  .minFaceSize = 60,
                  .maxFaceSize = 40,
                  .scanInterval = 20,
                  .tolerance = 100,
                  .missLimit = 45,
                  .holdFrames = -1,
                  .minScanInterval = 11}});
  // A reference, so the checks below see what later calls to setParams leave behind.
  const Settings& settings = finder.state().settings;
  const auto set = [&](FdParams params) { return finder.ops().setParams(finder, &params); };
  EXPECT_EQ(std::tuple(settings.min_face_size, settings.max_face_size, settings.max_interval,
                       settings.min_interval, settings.miss_limit, settings.hold_frames),
            std::tuple(0u, 0u, 10u, 10u, 30, 0));

  // The bad effortBias refuses the whole record; the check after the next call shows that the
  // flags and the size beside it were not taken either.
  EXPECT_EQ(set({.size = kFull, .flags = 2, .minFaceSize = 99, .effortBias = 101}), kFbBadArgument);
  EXPECT_EQ(finder.ops().setParams(finder, nullptr), kFbOk);
  EXPECT_EQ(std::tuple(settings.flags, settings.min_face_size), std::tuple(1u, 0u));

  // A short record that reaches only as far as the flags. The remaining settings are filled in
  // anew for them: the interval goes from 10 to 1 and the miss limit from 30 to 7.
  EXPECT_EQ(set({.size = 8, .flags = 2}), kFbOk);
  EXPECT_EQ(
      std::tuple(settings.flags, settings.miss_budget, settings.max_interval, settings.miss_limit),
      std::tuple(2u, 128, 1u, 7));

  // Once a detection has run, the flags are fixed: the next call reports success and takes the new
  // size, but stays at flags 2.
  finder.Find(Picture(32, 32));
  EXPECT_EQ(set({.size = 12, .flags = kFdFlagVideo, .minFaceSize = 30}), kFbOk);
  EXPECT_EQ(std::tuple(settings.flags, settings.min_face_size), std::tuple(2u, 30u));
}

struct ProgressLog {
  static int32_t Call(void* user, int32_t phase, int32_t value) {
    auto& log = *static_cast<ProgressLog*>(user);
    log.calls.push_back({phase, value});
    // Compared after the call has been logged, so a `stop_at` of 1 aborts at the first call. The
    // default 0 is never reached and lets the detection run through.
    return int(log.calls.size()) == log.stop_at;
  }

  int stop_at = 0;
  std::vector<std::pair<int, int>> calls;
};

TEST_P(Interface, ProgressRunsFromBeginToEndAndAnyStepCanAbort) {
  const Picture picture = SmallScene();
  Finder finder(GetParam().With(kFdFlagEyes));
  ProgressLog whole;
  ASSERT_EQ(finder.Detect(ImageOf(picture), ProgressLog::Call, &whole), kFbOk);
  const std::vector<FdFace> faces = finder.Faces();
  const int calls = int(whole.calls.size());
  // Two calls come before the scan, one follows for each pair of scales, then one for the face and
  // one for the end.
  ASSERT_EQ(calls, int(finder.state().scales.pairs().size()) + 4);  // the last but one: the face
  int scan_work = 0;
  for (int i = 2; i < calls - 2; ++i) scan_work += whole.calls[i].second;
  // The calls of the scan report the work of a single pose, but the total announced at the start
  // covers all of them.
  scan_work *= finder.state().passes.poses.size();
  // The total is the scan plus a quarter of it, and the second call reports that quarter.
  EXPECT_EQ(whole.calls[0], std::pair(0, scan_work + scan_work / 4));
  EXPECT_EQ(whole.calls[1], std::pair(1, scan_work / 4));
  EXPECT_EQ(whole.calls.back(), std::pair(2, 0));

  for (const int stop_at : {1, 2, 3, calls - 2, calls - 1}) {
    ProgressLog log = {stop_at};
    EXPECT_EQ(finder.Detect(ImageOf(picture), ProgressLog::Call, &log), kFbAborted);
    // An abort at one of the first two calls ends there. From the scan on, one more call still
    // follows the abort.
    EXPECT_EQ(int(log.calls.size()), stop_at + (stop_at > 2));
    // Aborting at the first pair of scales leaves no face. Aborting at the last pair, or at the
    // call for the face, keeps those found.
    EXPECT_EQ(finder.Faces().size(), stop_at > 3 ? faces.size() : 0);
  }

  // A refused frame does not spoil the next.
  const FdImage image = ImageOf(picture);
  FdFrameTiming timing = {.frameCost = 5, .costBudget = 30, .noConversion = 1};
  EXPECT_EQ(finder.ops().detectFrame(finder, &image, nullptr, nullptr, &timing), kFbUnsupported);
  timing.noConversion = 0;
  EXPECT_EQ(finder.ops().detectFrame(finder, &image, nullptr, nullptr, &timing), kFbOk);
  EXPECT_TRUE(SameFaces(finder.Faces(), faces));
}

TEST_P(Interface, AnyAllocationMayFailWithoutLosingAFaceUnnoticed) {
  const Picture picture = SmallScene();
  const FdImage image = ImageOf(picture);
  Entry entry = GetParam().With(GetParam().hdr() ? kFdFlagEyes | kFdFlagConfidence : 0);
  entry.params.minFaceSize = 40;
  // Found with a Finder of its own, whose heap has no failure planned.
  const FdFace expected = Finder(entry).Find(picture).at(0);
  // The eyes too: a detector that found the face, but not its eyes for want of memory, lost them.
  const auto found = [](const FdFace& face) {
    return std::tuple(face.rect, face.eyeRectA, face.eyeRectB);
  };
  // The Hdr entry must find eyes here, or the comparison of eye boxes below would hold for empty
  // ones too.
  ASSERT_FALSE(IsEmpty(expected.eyeRectA) && entry.hdr());
  // Moves the failing allocation one further each round, and ends with the first round that gets
  // by without reaching it.
  for (int nth = 0;; ++nth) {
    SCOPED_TRACE(nth);
    test::TestHeap heap;
    heap.FailAllocation(nth);
    FdDetector* detector = nullptr;
    if (entry.create(&heap, &entry.params, &detector) == kFbOk) {
      FbStatus status = detector->ops->detectStill(detector, &image, nullptr, nullptr);
      // Running out of memory may be reported once. The same detector must then succeed on a
      // second try, so the failure may not leave it half set up.
      if (status == kFbNoMemory) {
        status = detector->ops->detectStill(detector, &image, nullptr, nullptr);
      }
      ASSERT_EQ(status, kFbOk);
      EXPECT_EQ(found(*detector->ops->nextFace(detector, nullptr)), found(expected));
      detector->ops->destroy(detector);
    }
    EXPECT_EQ(heap.releases(), entry.hdr());
    // Checked last, so that the round without a failure is verified as well.
    if (!heap.has_failed()) break;
  }
}

TEST(PoolHeap, ServesDetectionAfterDetection) {
  std::vector<uint8_t> block(400'000);  // a little more than one picture needs
  FbHeap* heap = nullptr;
  // The stated size is what counts: 0x1ffff bytes are too few, although the block behind it is
  // larger.
  EXPECT_EQ(JuxHdr2(block.data(), 0x1ffff, &heap), kFbBadArgument);
  ASSERT_EQ(JuxHdr2(block.data(), uint32_t(block.size()), &heap), kFbOk);
  // Declared after `block`, so the detector is destroyed while the memory under its heap still
  // exists.
  Finder finder(kHdr, heap);
  const Picture picture = SmallScene();
  const std::vector<FdFace> first = finder.Find(picture);
  ASSERT_FALSE(first.empty());
  for (int round = 0; round < 10; ++round) {
    // Each round runs out of memory, then uses a picture of another size, then repeats the first.
    // Memory lost or split up on the way would make a later round fail.
    EXPECT_EQ(finder.Detect(ImageOf(Picture(320, 240))), kFbNoMemory);
    finder.Find(Picture(100 + 2 * round, 180));
    EXPECT_TRUE(SameFaces(finder.Find(picture), first));
  }
}

}  // namespace
}  // namespace vxcam::face
