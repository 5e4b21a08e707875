// The skin stages, driven through the beautifier on drawn faces.
#include <climits>

#include "engines/beauty/image/jobs.h"
#include "engines/beauty/retouch/skin/merge_touching.h"
#include "tests/engines/beauty/image/test_image.h"
#include "tests/engines/beauty/portrait.h"

namespace vxcam::beauty {
namespace {

using namespace test;

constexpr FbFeature kSkinFeatures[] = {kFbSpotRemoval, kFbRedSpots, kFbSkinSmoothing, kFbSkinTone,
                                       kFbCheekColor};

const FbParams kAllFeatures =
    ParamsFor(MaskOf(kFbSpotRemoval, kFbRedSpots, kFbSkinSmoothing, kFbSkinTone, kFbCheekColor));

// Both boxes are in the face's own coordinates, hence the negative corners: kIris is 16 wide and
// centred on (-100, 0).
constexpr FbRect kHead = {-240, -250, 480, 620};
constexpr FbRect kIris = {-108, -8, 16, 16};

TEST(SkinSmoothing, EvensOutTheSkinAndNothingElse) {
  Portrait portrait = Portrait::Large();
  for (const auto& [option, mode] : {std::pair(1, 1), {1, 3}, {2, 3}, {3, 2}}) {
    SCOPED_TRACE(option);
    FbParams params = ParamsFor(MaskOf(kFbSkinSmoothing));
    params.skin_smoothing.option_a = option;
    params.mode = mode;
    ASSERT_EQ(portrait.Retouch(params), kFbOk);
    // Smoothing may take away variation but not shift the level, so the cheek's roughness has to
    // drop while its mean luma stays within 3.
    EXPECT_LT(portrait.Roughness(DrawnFace::kCheek), 0.7);
    EXPECT_NEAR(portrait.Rise(kY, DrawnFace::kCheek), 0, 3);
    EXPECT_NEAR(portrait.Rise(kY, kIris), 0, 3);
    EXPECT_TRUE(portrait.ChangedOnlyWithin(kHead));
    EXPECT_TRUE(portrait.KeptItsChroma());
  }
}

TEST(SkinSmoothing, ReachesSkinAwayFromTheFacesOnlyWhenAsked) {
  DrawnFace named({120, 120}, 60);
  const DrawnFace unnamed({380, 120}, 60);
  const DrawnPicture before(kFbFormatNv12, {named, unnamed}, 500, 300);
  // Both faces are drawn, but at most the first is handed over. With a face given, option_b
  // decides whether other skin is smoothed; with none given, the skin is smoothed under either
  // value.
  constexpr struct {
    bool with_face;
    uint32_t option_b;
    bool smooths_unnamed;
  } kCases[] = {{true, 1, false}, {true, 2, true}, {false, 1, true}, {false, 2, true}};
  for (const auto& [with_face, option_b, smooths_unnamed] : kCases) {
    FbParams params = ParamsFor(MaskOf(kFbSkinSmoothing));
    params.skin_smoothing.option_b = option_b;
    DrawnPicture after = before;
    // The bool is the vector's element count: true passes one record, false passes an empty list.
    EXPECT_EQ(TestBeautifier(params)
                  .Process(after.image(), std::vector(with_face, named.Record()))
                  .status,
              kFbOk);
    const FbRect cheek = unnamed.Place(DrawnFace::kCheek);
    EXPECT_EQ(Deviation(after.Y(cheek)) < 0.7 * Deviation(before.Y(cheek)), smooths_unnamed);
  }
}

TEST(SkinSmoothing, StopsWhenTheHostAsks) {
  for (int last_percent : {10, 40}) {
    Portrait portrait = Portrait::Small();
    // A true return asks for the stop, and the comparison is exact, so stage 1 has to report the
    // very values 10 and 40 for the run to end as cancelled.
    const FbProgressFn stop = [](void* user, auto stage, auto value) -> int32_t {
      return stage == 1 && int(value) == *static_cast<int*>(user);
    };
    const auto run = TestBeautifier(ParamsFor(MaskOf(kFbSkinSmoothing)))
                         .Process(portrait.after.image(), {portrait.face.Record()}, nullptr, stop,
                                  &last_percent);
    EXPECT_EQ(run.features[kFbSkinSmoothing], kFbCancelled);
    // A stop at 10 percent must leave the picture untouched. After a stop at 40 the samples are
    // not checked, since part of the work may have been written.
    EXPECT_TRUE(last_percent > 10 || portrait.after == portrait.before);
  }
}

TEST(SkinTone, EachModeMovesTheSkinItsOwnWayOnEveryCall) {
  // The bounds are inclusive, so a pair such as 0, 0 demands no change at all: mode 1 leaves Cr
  // alone, and mode 5 leaves luma alone although its colour is set.
  constexpr struct {
    uint32_t mode;
    double least_luma, most_luma, least_cr, most_cr;
  } kCases[] = {{1, 30, 70, 0, 0},
                {2, 4, 9, -9, -2},
                {3, -6, -3, 6, 14},
                {4, -58, -30, 0.5, 5},
                {5, 0, 0, 15, 35}};
  Portrait portrait = Portrait::Small();
  for (const auto& [mode, least_luma, most_luma, least_cr, most_cr] : kCases) {
    FbParams params = ParamsFor(MaskOf(kFbSkinTone));
    params.skin_tone.curve_mode = mode;
    params.skin_tone.color = {250, 60, 80};
    TestBeautifier beautifier(params);
    DrawnPicture first = portrait.before;
    portrait.after = portrait.before;
    // One beautifier handles two equal copies in turn. Whatever it keeps from the first call must
    // not alter the second, so both results have to match byte for byte.
    for (DrawnPicture* picture : {&first, &portrait.after})
      ASSERT_EQ(beautifier.Process(picture->image(), {portrait.face.Record()}).status, kFbOk);
    EXPECT_TRUE(first == portrait.after);
    const double luma = portrait.Rise(kY, DrawnFace::kCheek),
                 cr = portrait.Rise(kCr, DrawnFace::kCheek);
    EXPECT_TRUE(luma >= least_luma && luma <= most_luma) << mode << ": " << luma;
    EXPECT_TRUE(cr >= least_cr && cr <= most_cr) << mode << ": " << cr;
  }
}

TEST(SkinTone, ReachesTheSkinThatItsAreaModeNames) {
  DrawnFace first({120, 120}, 60), second({380, 120}, 60);
  const DrawnPicture before(kFbFormatNv12, {first, second}, 500, 300);
  const FbFace both[] = {first.Record(1), second.Record(2)};
  // The second and third rows differ only in the analysis. Without it, area mode 2 also tones the
  // second head, which was not passed in; once analyze_faces has been told of both, that head
  // counts as a face left out and stays as it was. The last row shows that with no faces at all
  // even mode 1 tones the skin.
  constexpr struct {
    uint32_t area_mode;
    int faces;
    bool analysed, tones_second;
  } kCases[] = {{1, 1, false, false},
                {2, 1, false, true},
                {2, 1, true, false},
                {2, 2, true, true},
                {1, 0, false, true}};
  for (const auto& [area_mode, faces, analysed, tones_second] : kCases) {
    FbParams params = ParamsFor(MaskOf(kFbSkinTone));
    params.skin_tone.area_mode = area_mode;
    TestBeautifier beautifier(params);
    DrawnPicture after = before;
    const FbImage image = after.image();
    uint32_t ranked[2];
    // The result stays inside the beautifier object, so this has to come before Process and go
    // through the same object.
    if (analysed) beautifier.object->ops->analyze_faces(beautifier.object, &image, both, 2, ranked);
    EXPECT_EQ(beautifier.Process(image, {both, both + faces}).status, kFbOk);
    const FbRect nose = second.Place(FbRect{-20, 60, 40, 40});
    EXPECT_EQ(Mean(after.Y(nose)) > Mean(before.Y(nose)) + 10, tones_second)
        << area_mode << " " << faces;
  }
}

TEST(SpotRemoval, DimsTheShineAndBrightensNothing) {
  Portrait portrait = Portrait::Large();
  ASSERT_EQ(portrait.Retouch(ParamsFor(MaskOf(kFbSpotRemoval))), kFbOk);
  EXPECT_LT(portrait.Rise(kY, DrawnFace::kShine), -10);
  EXPECT_EQ(portrait.Rise(kY, DrawnFace::kTeeth), 0);
  EXPECT_NEAR(portrait.Rise(kCr, {-70, -190, 140, 20}), 0, 0.2) << "a halo around the shine";
  EXPECT_EQ(portrait.Rise(kY, DrawnFace::kCheek), 0);
  // With less_equal as the predicate, equal() checks after <= before at each sample of row 280, so
  // one brightened pixel fails it.
  EXPECT_TRUE(std::ranges::equal(portrait.after.Y().RowValues(280),
                                 portrait.before.Y().RowValues(280), std::less_equal()));
}

TEST(RedSpots, FadeWhileTheLipsStay) {
  Portrait portrait = Portrait::Large();
  ASSERT_EQ(portrait.Retouch(ParamsFor(MaskOf(kFbRedSpots))), kFbOk);
  EXPECT_LT(portrait.Rise(kCr, DrawnFace::kBlotch), -2);
  // The lips are red too, so a stage that went by colour alone would fade them along with the
  // blotch.
  EXPECT_NEAR(portrait.Rise(kCr, DrawnFace::kLowerLip), 0, 1);
  EXPECT_NEAR(portrait.Rise(kCr, DrawnFace::kCheek), 0, 1);
  EXPECT_TRUE(portrait.ChangedOnlyWithin(kHead));
}

TEST(CheekColor, TintsTheCheeksAndNotTheForehead) {
  Portrait portrait = Portrait::Large();
  ASSERT_EQ(portrait.Retouch(ParamsFor(MaskOf(kFbCheekColor))), kFbOk);
  EXPECT_GT(portrait.Rise(kCr, DrawnFace::kCheek), 15);
  // The shine lies on the forehead, so its box doubles as a patch of skin that the tint must not
  // reach.
  EXPECT_EQ(portrait.Rise(kCr, DrawnFace::kShine), 0);
}

TEST(SkinStages, NeighbouringAreasMergeUntilNoneTouch) {
  struct Item {
    FbRect rect;
    int id;
  } items[] = {{{12, 0, 4, 4}, 1}, {{50, 50, 5, 5}, 2}, {{0, 0, 10, 10}, 3}, {{10, 8, 3, 3}, 4}};
  // Items 3 and 4 touch at x = 10 and join to {0, 0, 13, 11}. Only that larger box reaches item 1,
  // which starts at x = 12 and touched neither of them before, so one pass over the original boxes
  // would not do. The result is {0, 0, 16, 11} with id 3, and item 2 stays apart.
  const std::span<Item> left = MergeTouching<Item>(items);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(std::pair(left[1].rect, left[1].id), std::pair(FbRect{0, 0, 16, 11}, 3));
}

// Layouts that merely store the same samples in another order share a checksum: the three 4:2:0
// formats have one, YUYV and UYVY another. A change to the arithmetic of any of these stages is
// likely to change the numbers.
TEST(SkinStages, GiveTheSameSamplesInEveryLayoutAndOnEveryMachine) {
  constexpr struct {
    GT_FMT format;
    uint32_t checksum;
  } kCases[] = {{kFbFormatNv21, 1310660005},   {kFbFormatNv12, 1310660005},
                {kFbFormatYuv420, 1310660005}, {kFbFormatYuv422, 3996359396},
                {kFbFormatYuv444, 3509531721}, {kFbFormatYuyv, 3329139414},
                {kFbFormatUyvy, 3329139414}};
  for (const auto& [format, checksum] : kCases) {
    Portrait portrait = Portrait::Small(format);
    EXPECT_EQ(portrait.Retouch(kAllFeatures), kFbOk);
    EXPECT_EQ(ChecksumOf(portrait.after), checksum) << std::hex << format;
  }
}

// The stages that go in bands give the bytes of one band on one thread, whatever the bands' number
// and the threads': bands here meet at odd rows, and at every row.
TEST(SkinStages, GiveTheSameSamplesOnAnyNumberOfThreads) {
  const auto retouched = [](GT_FMT format, int threads, int most_rows) {
    // The shape has to outlive the Retouch call, so it is a local of the lambda and ends with it.
    const ScopedJobShape shape(threads, most_rows);
    Portrait portrait = Portrait::Small(format);
    EXPECT_EQ(portrait.Retouch(kAllFeatures), kFbOk);
    return portrait.after;
  };
  // In NV21 one chroma row serves two luma rows, so a band that ends at an odd row splits such a
  // pair. YUYV has chroma in every row.
  for (const GT_FMT format : {kFbFormatNv21, kFbFormatYuyv}) {
    const DrawnPicture serial = retouched(format, 1, INT_MAX);
    for (const auto& [threads, most_rows] : {std::pair(2, 3), {3, 1}, {4, 7}, {4, INT_MAX}}) {
      EXPECT_TRUE(retouched(format, threads, most_rows) == serial)
          << std::hex << format << std::dec << " " << threads << " " << most_rows;
    }
  }
}

TEST(SkinStages, StayInsideThePictureWhateverTheFace) {
  // The faces sit near a border, are turned, or fill a tiny picture, such as eyes 6 apart in 14 by
  // 9 pixels. Several sides are odd, where halved chroma has to round.
  constexpr struct {
    GT_FMT format;
    int width, height, eye_distance, roll;
    FbPoint centre;
  } kCases[] = {{kFbFormatNv12, 334, 250, 70, 0, {60, 40}},
                {kFbFormatYuv444, 331, 253, 70, 180, {280, 210}},
                {kFbFormatYuyv, 250, 333, 70, 90, {215, 280}},
                {kFbFormatYuv420, 134, 134, 70, 30, {67, 50}},
                {kFbFormatYuv422, 14, 9, 6, 0, {7, 3}},
                {kFbFormatNv12, 1100, 10, 8, -90, {1090, 5}}};
  for (const auto& [format, width, height, eye_distance, roll, centre] : kCases) {
    DrawnFace face(centre, eye_distance, roll);
    const FbFace record = RecordWithin(face, width, height);
    for (uint32_t option : {1, 3}) {
      DrawnPicture picture(format, {face}, width, height);
      FbParams params = kAllFeatures;
      params.skin_smoothing.option_a = option;
      const auto run = TestBeautifier(params).Process(picture.image(), {record});
      // Any status from kFbOk upwards passes, so a stage need not have changed anything. The
      // samples themselves are not compared here.
      for (FbFeature feature : kSkinFeatures)
        EXPECT_GE(run.features[feature], kFbOk) << width << " " << feature;
    }
  }
}

TEST(SkinStages, ReportALackOfMemoryAndLeaveThePictureAlone) {
  for (FbFeature feature : kSkinFeatures) {
    Portrait portrait = Portrait::Small(kFbFormatNv12);
    TestBeautifier beautifier(ParamsFor(MaskOf(feature)));
    const FbImage image = portrait.after.image();
    const FbFace record = portrait.face.Record();
    uint32_t ranked;
    // Analysing first keeps these allocations out of the count below, which should cover Process
    // alone.
    beautifier.object->ops->analyze_faces(beautifier.object, &image, &record, 1, &ranked);
    DrawnPicture done = portrait.before;
    const int earlier = beautifier.heap.allocations();
    ASSERT_EQ(beautifier.Process(done.image(), {record}).status, kFbOk);
    const int allocations = beautifier.heap.allocations() - earlier;
    // Failures go from the last allocation to the first, in steps that limit the tries to 60: 150
    // allocations give a step of 3 and 50 tries. Since even the last one may fail without a trace
    // in the picture, a stage cannot leave samples changed and then run out of memory.
    for (int nth = allocations - 1; nth >= 0; nth -= 1 + allocations / 60) {
      beautifier.heap.FailAllocation(nth);
      EXPECT_NE(beautifier.Process(image, {record}).status, kFbOk) << feature << " " << nth;
      // Later tries work on this same picture, so the loop stops at the first change.
      ASSERT_TRUE(portrait.after == portrait.before) << feature << " " << nth;
    }
  }
}

}  // namespace
}  // namespace vxcam::beauty
