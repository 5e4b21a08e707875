/*
 * Drives the HDR engine through the library's table of functions and judges the pictures that come
 * back by level, spread, size and checksum. The usual path is a configuration from ConfigFor, a
 * TestEngine made from it, one or two painted frames registered, then Process, whose result is
 * read through the engine. Registered frames gather in sets of two and a third begins a new set,
 * so the number and order of Register calls decide what Process works on. Process can be repeated
 * on the same set. The painted scenes have known levels, from which the limits expected here
 * follow.
 */
#include "engines/common/bands.h"
#include "tests/engines/hdr/fixture.h"
#include "tests/support/fault_injection.h"
#include "tests/support/test_heap.h"

namespace vxcam::hdr {
namespace {

using test::Deviation;
using test::Mean;

constexpr auto kFormats = std::span(kAcceptedFormats).first<10>();

OwnedImage Flat(int level, GT_FMT format = kFbFormatNv21) {
  return Paint(format, 640, 480, [=](int, int) { return level; });
}

// The scene moves left by dx and up by dy, since pixel (x, y) shows what an unshifted frame has at
// (x + dx, y + dy). Levels run from 70 to 120 at gain 1. The cut to int comes before the gain, so
// a frame at gain 2 is exactly twice the other, 140 to 240, and nothing clips.
OwnedImage Shifted(int gain, int dx, int dy, GT_FMT format = kFbFormatYuv420, int width = 640,
                   int height = 480) {
  return Paint(format, width, height,
               [=](int x, int y) { return gain * int(70 + 50 * Tartan(x + dx, y + dy)); });
}

// What creation refuses has no size in memory either. Unknown flags are ignored.
TEST(HdrLibrary, RefusesBadConfigurationsAndSizesNone) {
  // Every case starts from the same valid NV21 configuration of 64 by 64 and alters it through its
  // lambda, so the expected status belongs to that alteration alone.
  const struct {
    void (*spoil)(HdrConfig&);
    FbStatus status;
  } cases[] = {
      {[](HdrConfig& c) { c.flags = 0x80 | kHdrFlagStretch | kHdrFlagFaceBoxes; }, kFbOk},
      {[](HdrConfig& c) { ++c.size; }, kFbBadStructSize},
      {[](HdrConfig& c) { c.mode = 3; }, kFbBadArgument},
      {[](HdrConfig& c) { c.format = kFbFormatGray; }, kHdrBadFormat},
      {[](HdrConfig& c) { c.width = 63; }, kHdrBadSize},
      {[](HdrConfig& c) { c.width = c.height = UINT32_MAX; }, kFbNoMemory},
      {[](HdrConfig& c) { c.exposure_type = 3; }, kFbBadArgument},
      {[](HdrConfig& c) {
         c.exposure_type = 2, c.range_c = {10, 5};
       },
       kFbBadArgument},
      {[](HdrConfig& c) {
         c.exposure_type = 1, c.range_a = {1, 2};
       },
       kFbBadArgument},
  };
  HdrLib* lib = HdrLibGet();
  for (const auto& [spoil, status] : cases) {
    HdrConfig config = ConfigFor(kFbFormatNv21, 64, 64);
    spoil(config);
    // A heap is passed in because TestEngine would otherwise ask for the size first, which is
    // UINT32_MAX for a refused configuration, and allocate a block that large.
    EXPECT_EQ(TestEngine(config, SystemHeap()).created, status) << &spoil - &cases[0].spoil;
    EXPECT_EQ(lib->ops->get_memory_size(lib, &config) == UINT32_MAX, status != kFbOk);
  }
}

TEST(HdrLibrary, HeapsAndVersion) {
  HdrLib* lib = HdrLibGet();
  EXPECT_EQ(lib->ops->get_version(nullptr), nullptr);
  EXPECT_EQ(lib->ops->get_version(lib)->formats[9], GT_FMT{kFbFormatNv21});
  EXPECT_STREQ(HdrVersion, "HDR Library v.2.1.0.2MT4");

  std::vector<uint8_t> block(1024);
  // The pointer starts out non-null so that the check after the failed call proves that
  // create_heap clears it. The limit lies between the two sizes tried: 1023 bytes are refused and
  // 1024 are enough.
  FbHeap* heap = SystemHeap();
  EXPECT_EQ(lib->ops->create_heap(lib, block.data(), 1023, &heap), kFbBadArgument);
  EXPECT_EQ(heap, nullptr);
  ASSERT_EQ(lib->ops->create_heap(lib, block.data(), 1024, &heap), kFbOk);
  EXPECT_NE(HeapAlloc(heap, 8), nullptr);

  // The heap stays the caller's. Without one the engine lives on the C heap.
  const HdrConfig config = ConfigFor(kFbFormatNv21, 64, 64);
  test::TestHeap lent;
  HdrEngine* engine;
  ASSERT_EQ(lib->ops->create_engine(lib, &lent, &config, &engine), kFbOk);
  engine->ops->destroy(engine);
  EXPECT_EQ(lent.releases(), 0);
  ASSERT_EQ(lib->ops->create_engine(lib, nullptr, &config, &engine), kFbOk);
  const OwnedImage frame = HalfDark(kFbFormatNv21, 64, 64, 1);
  const FbImage* result;
  // Neither an exposure record nor processing parameters are required: null is accepted for both.
  EXPECT_EQ(engine->ops->register_image(engine, &*frame, nullptr), kFbOk);
  EXPECT_EQ(engine->ops->process(engine, 0, 0, nullptr, &result), kFbOk);
  engine->ops->destroy(engine);
}

TEST(HdrLibrary, MemoryFiguresOfATwelveMegapixelFrame) {
  HdrLib* lib = HdrLibGet();
  HdrConfig config = ConfigFor(kFbFormatNv21, 4000, 3000);
  // The figures are exact, so a stage that begins to take one byte more or less shows up here.
  EXPECT_EQ(int_sizeof_crtMergeMap(0, &config), 187 * 252 + 51 + 4 * (250 * 187 + 3u));
  EXPECT_EQ(int_sizeof_crtGhostMap(0, &config), 36000u);
  EXPECT_EQ(int_sizeof_deghostBlend(0, &config), 744051u);
  EXPECT_EQ(int_sizeof_AlgDeghost(0, &config), 12744870u);
  EXPECT_EQ(int_sizeof_ApplyHdr(0, &config), 24744921u);
  EXPECT_EQ(int_sizeof_AlgOverlay(0, &config), 187 * 252 + 102 + 187012 + 96 * 4000 * 16u);
  EXPECT_EQ(int_sizeof_AlignImages(0, &config), 3600 + 24006 + 1080147 + 56000u);
  // The total depends on the size of a pointer: 8-byte pointers add 2048 bytes to the figure for
  // 4-byte ones.
  EXPECT_EQ(lib->ops->get_memory_size(lib, &config), sizeof(void*) == 4 ? 118750532u : 118752580u);
  // At nearly 10 bytes a pixel, as above, 1.6 billion pixels would take almost 16 billion bytes.
  // That does not fit 32 bits, so the answer is UINT32_MAX, the same as for a refused
  // configuration, and not a wrapped sum.
  config.width = config.height = 40000;
  EXPECT_EQ(lib->ops->get_memory_size(lib, &config), UINT32_MAX);
}

TEST(HdrEngine, RegistrationChecksFormatSizeAndExposure) {
  const int32_t table[] = {5, 7, 9};
  HdrConfig config = ConfigFor(kFbFormatNv21, 640, 480);
  config.exposure_type = kHdrExposureTable;
  config.exposure_table = table;
  config.exposure_count = 3;
  // The configured floor is 100, yet 249 is refused below and 250 accepted, so the engine keeps a
  // higher floor of its own for this range.
  config.range_a = {100, 2'000'000};
  config.range_b = {20, 30};
  TestEngine engine(config);
  // NV12 is accepted by an engine made for NV21, as the successful registration below shows, while
  // planar YUV 4:2:0 is refused.
  const OwnedImage frame = Flat(99, kFbFormatNv12);
  EXPECT_EQ(engine.Register(*Flat(99, kFbFormatYuv420)), kFbBadArgument);
  EXPECT_EQ(engine.Register(CropImage(*frame, {0, 0, 638, 480})), kHdrBadSize);
  // One plane is given where NV21 needs two.
  EXPECT_EQ(engine.Register({kFbFormatNv21, 640, 480, {frame->planes[0]}}), kFbBadArgument);
  // Each record spoils one field of {1, 250, 5, 20}: the type, a value under the floor, a value
  // that is not among the table's 5, 7 and 9, and a value above the 30 of range_b.
  for (HdrExposure outside :
       {HdrExposure{2, 250, 5, 20}, {1, 249, 5, 20}, {1, 250, 10, 20}, {1, 250, 5, 31}}) {
    EXPECT_EQ(engine.Register(*frame, &outside), kHdrExposureOutOfRange);
  }
  // None of the refused frames may have entered the set.
  EXPECT_EQ(engine.Process(), kHdrNothingRegistered);
  const HdrExposure inside = {1, 250, 9, 30};
  EXPECT_EQ(engine.Register(*frame, &inside), kFbOk);
  // One frame is enough; the record's size is not examined, nor are flags beyond the known ones.
  EXPECT_EQ(engine.Process(0, 0, {.size = 0, .flags = 0x4000}), kFbOk);
  // Selectors are 0 and 1, and levels run from 0 to 9. Faces can't be asked for in a call when the
  // engine was configured without them.
  EXPECT_EQ(engine.Process(2), kFbBadArgument);
  EXPECT_EQ(engine.Process(0, 10), kFbBadArgument);
  EXPECT_EQ(engine.Process(0, 0, {.flags = kHdrFlagFaces}), kFbBadArgument);

  config.exposure_type = kHdrExposureRange;
  // The lower end is cut to the engine's own limit: of the configured -100 nothing below -40 is
  // accepted. The upper end of 7 holds as it stands.
  config.range_c = {-100, 7};
  TestEngine ranged(config);
  for (int value : {-41, -40, 7, 8}) {
    const HdrExposure exposure = {.type = kHdrExposureRange, .value_c = value};
    EXPECT_EQ(ranged.Register(*frame, &exposure) == kFbOk, value == -40 || value == 7) << value;
  }
}

TEST(HdrEngine, SuggestsExposuresAndFrames) {
  // Mid gray needs no second frame, black asks for one that is 1 EV brighter, white for one that
  // is 3 EV darker, and a frame that is half black and half white asks for both.
  const struct {
    int left, right;
    float dark_ev, bright_ev;
    uint32_t eval;
  } cases[] = {{128, 128, 0, 0, HDRE_EVAL_NO_HDR},
               {0, 0, 0, 1, HDRE_EVAL_USE_REF_AND_LIGHT},
               {255, 255, -3, 0, HDRE_EVAL_USE_DARK_AND_REF},
               {0, 255, -3, 1, HDRE_EVAL_USE_DARK_AND_LIGHT}};
  TestEngine engine(ConfigFor(kFbFormatNv21, 64, 64));
  for (GT_FMT format : kFormats) {
    for (const auto& c : cases) {
      const OwnedImage frame =
          Paint(format, 64, 64, [&](int x, int) { return x < 32 ? c.left : c.right; });
      float dark_ev, bright_ev;
      ASSERT_EQ(engine.engine->ops->analyze_image(engine.engine, &*frame, &dark_ev, &bright_ev),
                kFbOk);
      EXPECT_EQ(std::pair(dark_ev, bright_ev), std::pair(c.dark_ev, c.bright_ev));
      EXPECT_EQ(engine.Evaluate(*frame), c.eval);
    }
  }
}

TEST(HdrEngine, OneFrameIsOnlyToneMappedAndKeepsItsColours) {
  TestEngine engine(ConfigFor(kFbFormatNv21, 640, 480));
  // Tone mapping lifts shadows and lowers highlights: 40 becomes 51 and 200 becomes 187, while 128
  // hardly moves.
  for (auto [level, expected] : {std::pair{40, 51}, {128, 127}, {200, 187}}) {
    // A third frame starts a new set.
    for (int other : {0, 255}) ASSERT_EQ(engine.Register(*Flat(other)), kFbOk);
    // Black and white fill a set first. If this frame joined them and did not replace them, the
    // result would not be the plain tone mapping of its level.
    ASSERT_EQ(engine.Register(*Flat(level)), kFbOk);
    ASSERT_EQ(engine.Process(), kFbOk);
    EXPECT_EQ(engine.result->format, kFbFormatNv21);
    EXPECT_LE(test::MaxDifference(engine.Luma(), test::TestPlane(640, 480, expected)), 1);
    EXPECT_EQ(YccView::Of(*engine.result).Pixel(639, 479).cb, 100);
    EXPECT_EQ(YccView::Of(*engine.result).Pixel(639, 479).cr, 160);
  }
  // Each further call starts from the same frame, and each level adds saturation.
  int previous = 160;
  // Luma has to stay at 187, which mapping the previous output again would not ensure.
  // std::exchange returns the previous level's cr while storing the new one, so cr has to climb at
  // every step, from the painted 160 to 228 at level 9.
  for (int level = 2; level <= 9; ++level) {
    ASSERT_EQ(engine.Process(0, level), kFbOk);
    const Ycc pixel = YccView::Of(*engine.result).Pixel(5, 5);
    EXPECT_NEAR(pixel.y, 187, 1);
    EXPECT_GT(pixel.cr, std::exchange(previous, pixel.cr));
  }
  EXPECT_EQ(previous, 228);
}

TEST(HdrEngine, EveryFormatTakesShadowsFromTheLightFrameAndHighlightsFromTheDark) {
  for (GT_FMT format : kFormats) {
    for (int selector : {0, 1}) {
      SCOPED_TRACE(testing::Message() << std::hex << format << " selector " << selector);
      TestEngine engine(ConfigFor(format, 320, 240));
      ASSERT_EQ(
          engine.Merge(*HalfDark(format, 320, 240, 1), *HalfDark(format, 320, 240, 4), selector),
          kFbOk);
      // The limits follow from HalfDark. On the left the dark frame goes no higher than 30, so a
      // mean of 35 needs the light frame, which has 40 to 120 there. On the right the light frame
      // is clipped to a flat 255, so a deviation of 10 needs the dark frame's detail.
      const test::TestPlane luma = engine.Luma();
      // The strip is placed by the result's own width, because merging may crop the picture.
      const ConstPlane right = luma.view().Crop({luma.width() - 80, 0, 80, luma.height()});
      EXPECT_GE(Mean(luma.view().Crop({0, 0, 80, luma.height()})), 35);
      EXPECT_GE(Mean(right), 160);
      EXPECT_LE(Mean(right), 225);
      EXPECT_GE(Deviation(right), 10);
      if (!IsRgb(format)) {
        EXPECT_EQ(YccView::Of(*engine.result).Pixel(99, 99).cr, 160);
      }
    }
  }
}

TEST(HdrEngine, StretchOnlyActsOnInterleavedYuv) {
  for (auto [format, acts] :
       {std::pair<GT_FMT, bool>{kFbFormatUyvy, true}, {kFbFormatYuv420, false}}) {
    TestEngine engine(ConfigFor(format, 640, 480));
    engine.Register(*Shifted(1, 0, 0, format));
    ASSERT_EQ(engine.Process(), kFbOk);
    // The same frame without the flag is the yardstick, so the ratio below shows the stretch apart
    // from the tone mapping: 255 / 150 is 1.7 for UYVY, and 1 means that the flag had no effect on
    // planar YUV.
    const double plain = Deviation(engine.Luma());
    ASSERT_EQ(engine.Process(0, 0, {.flags = kHdrFlagStretch}), kFbOk);
    EXPECT_NEAR(Deviation(engine.Luma()) / plain, acts ? 255.0 / 150 : 1, 0.05);
  }
}

TEST(HdrEngine, CropsToWhatBothFramesShow) {
  TestEngine engine(ConfigFor(kFbFormatYuv420, 640, 480));
  // Offsets of 12 and 8 leave 628 by 472 pixels common to both frames. The result keeps 624 of
  // those columns and all of the rows.
  ASSERT_EQ(engine.Merge(*Shifted(1, 0, 0), *Shifted(2, 12, 8)), kFbOk);
  EXPECT_EQ(std::pair(engine.result->width, engine.result->height), std::pair(624, 472));
  // Pins the luma of this merge, so a change in alignment, deghosting or blending that alters a
  // level shows here even when the picture looks the same.
  EXPECT_EQ(test::Checksum(engine.Luma()), 4216084173u);
}

TEST(HdrEngine, SomethingInTheDarkFrameAloneLeavesNoGhost) {
  TestEngine engine(ConfigFor(kFbFormatYuv420, 640, 480));
  const OwnedImage dark = Shifted(1, 0, 0), light = Shifted(2, 0, 0);
  // Measures a 24 pixel square well inside the 48 pixel one that is painted later, clear of its
  // edges. The frames are captured by reference, so the second call merges the altered dark frame.
  const auto centre_mean = [&] {
    EXPECT_EQ(engine.Merge(*dark, *light), kFbOk);
    return Mean(LumaPlane(*engine.result).Crop(CentredRect(*engine.result, 24, 24)));
  };
  // Has to be measured before the square is painted into the dark frame.
  const double undisturbed = centre_mean();
  FillPlane(LumaPlane(*dark).Crop(CentredRect(*dark, 48, 48)), 20);
  // The square takes the dark frame from at least 70 down to 20, so a loss of more than 10 here
  // would mean that it shows through.
  EXPECT_GE(centre_mean(), undisturbed - 10);
}

TEST(HdrEngine, DarkPairsAreNotMergedAndFlatOnesCannotBe) {
  TestEngine engine(ConfigFor(kFbFormatNv21, 640, 480));
  // With a light frame of 99 the pair is left unmerged and the result is 51, which is what a
  // single frame of 40 gives. At 100 merging is attempted and fails, since two flat frames have no
  // range of tones to match.
  ASSERT_EQ(engine.Merge(*Flat(40), *Flat(99)), kFbOk);
  EXPECT_NEAR(Mean(engine.Luma()), 51, 1);
  EXPECT_EQ(engine.Merge(*Flat(40), *Flat(100)), kHdrNoToneRange);
}

TEST(HdrEngine, ReportsProgressAndStopsWhenAsked) {
  struct Listener {
    size_t stop_at;
    std::vector<std::pair<int, int>> calls;
  };
  const auto listen = [](void* context, int phase, int value) -> int {
    auto* listener = static_cast<Listener*>(context);
    listener->calls.emplace_back(phase, value);
    // The call is recorded before the answer is given, so the one that asks to stop is in the list
    // too. A nonzero return is the request to stop.
    return listener->calls.size() == listener->stop_at;
  };
  const std::vector<std::pair<int, int>> all = {{0, 100}, {1, 6},  {1, 18},  {1, 58}, {1, 71},
                                                {1, 84},  {1, 92}, {1, 100}, {2, 0}};
  TestEngine engine(ConfigFor(kFbFormatNv21, 64, 64));
  const OwnedImage dark = HalfDark(kFbFormatNv21, 64, 64, 1),
                   light = HalfDark(kFbFormatNv21, 64, 64, 4);
  for (size_t stop_at = 1; stop_at <= all.size(); ++stop_at) {
    Listener listener = {stop_at};
    // The ninth call is the closing one. It comes too late to stop anything, so a nonzero return
    // there still ends in kFbOk.
    const bool stopped = stop_at < all.size();
    EXPECT_EQ(engine.Merge(*dark, *light, 0, {16, listen, &listener}),
              stopped ? kFbAborted : kFbOk);
    // A stop at the third call leaves {0, 100}, {1, 6}, {1, 18} and then the closing {2, 0}. A
    // stop at the very first call gets no closing one. The engine is reused for all of these runs,
    // so an aborted merge must leave it ready for the next pair.
    std::vector expected(all.begin(), all.begin() + stop_at);
    if (stopped && stop_at > 1) expected.push_back(all.back());
    EXPECT_EQ(listener.calls, expected);
  }
}

TEST(HdrEngine, AwkwardSizesFitTheirBlock) {
  const struct {
    GT_FMT format;
    int width, height;
  } cases[] = {{kFbFormatNv21, 64, 64},
               {kFbFormatNv12, 67, 65},
               {kFbFormatRgb, 3000, 64},
               {kFbFormatYuyv, 65, 900},
               {kFbFormatNv21, 2002, 1046}};
  for (const auto& [format, width, height] : cases) {
    for (uint32_t mode : {kHdrModeSingleShot, kHdrModeContinuous}) {
      HdrConfig config = ConfigFor(format, width, height, kHdrFlagFaces);
      config.mode = mode;
      // The block is exactly as large as get_memory_size says, so a stage that needs more than was
      // reckoned for it makes the merge fail.
      TestEngine engine(config);
      // The scenes lie 30 pixels apart in both directions, so at a height of 64 the frames share
      // no more than 34 rows.
      EXPECT_EQ(engine.Merge(*Shifted(1, 0, 30, format, width, height),
                             *Shifted(2, 30, 0, format, width, height)),
                kFbOk)
          << width;
      EXPECT_GT(Mean(engine.Luma()), 60);
    }
  }
}

TEST(HdrEngine, ATwelveMegapixelPairFitsItsBlock) {
  TestEngine engine(ConfigFor(kFbFormatNv21, 4000, 3000, kHdrFlagFaces));
  ASSERT_EQ(engine.Merge(*HalfDark(kFbFormatNv21, 4000, 3000, 1),
                         *HalfDark(kFbFormatNv21, 4000, 3000, 4)),
            kFbOk);
  const Plane luma = LumaPlane(*engine.result);
  // Both frames show the scene from the same place, so nothing may be cropped.
  EXPECT_EQ(luma.bounds(), (FbRect{0, 0, 4000, 3000}));
  EXPECT_GE(Mean(luma.Crop({0, 0, 1000, 3000})), 35);
  EXPECT_GE(Deviation(luma.Crop({3000, 0, 1000, 3000})), 10);
}

TEST(HdrEngine, ContinuousModeGivesASteadyView) {
  HdrConfig config = ConfigFor(kFbFormatYuv420, 640, 480);
  config.mode = kHdrModeContinuous;
  TestEngine engine(config);
  EXPECT_EQ(engine.Process(), kHdrNothingRegistered);
  std::vector<test::TestPlane> pictures;
  for (int i = 0; i < 6; ++i) {
    // The third pair has moved 8 pixels; its picture is shown half way there.
    engine.Register(*Shifted(1 + i % 2, i < 4 ? 0 : 8, 0));
    ASSERT_EQ(engine.Process(), kFbOk);
    pictures.push_back(engine.Luma());
    // The view is 90 percent of the frame on each side: 576 of 640 columns and 432 of 480 rows.
    EXPECT_EQ(pictures.back().view().bounds(), (FbRect{0, 0, 576, 432}));
  }
  // The first picture is made from one frame, the second from the first complete pair.
  EXPECT_NE(pictures[0], pictures[1]);
  // Pictures 2 and 3 repeat the still scene. Picture 4 is made when half of the moved pair has
  // arrived and must still show the old position. The move appears with the other half, in picture
  // 5.
  for (int i : {2, 3, 4}) EXPECT_EQ(pictures[i], pictures[1]) << i;
  // Half of the 8 pixels is 4, so column x of the new picture holds what column x + 4 of the old
  // one held. The crops take the 572 columns that both have.
  EXPECT_LT(test::RmsDifference(pictures[5].view().Crop({0, 0, 572, 432}),
                                pictures[1].view().Crop({4, 0, 572, 432})),
            3);

  // A pair that fails leaves the last picture on show.
  engine.Register(*Shifted(1, 0, 0));
  ASSERT_EQ(engine.Process(), kFbOk);
  const test::TestPlane last = engine.Luma();
  engine.Register(*Shifted(2, 0, 0));
  // The level is refused once the pair is complete. The next frame then begins a new set, and what
  // it shows must be the picture from before the failure.
  EXPECT_EQ(engine.Process(0, 10), kFbBadArgument);
  engine.Register(*Shifted(1, 0, 0));
  ASSERT_EQ(engine.Process(), kFbOk);
  EXPECT_EQ(engine.Luma(), last);
}

// Each format that an engine can be made for: a still scene stays as it is, to the byte, and a
// moved pair is shown half way there.
TEST(HdrEngine, ContinuousModeSteadiesEveryFormat) {
  // Gathers the planes row by row, chroma included and row padding left out, which makes the
  // comparison stricter than one of Luma().
  const auto bytes_of = [](const FbImage& image) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < PlaneCount(image.format); ++i) {
      const Plane plane = PlaneBytes(image, i);
      for (int y = 0; y < plane.height; ++y)
        bytes.insert(bytes.end(), plane.Row(y), plane.Row(y) + plane.width);
    }
    return bytes;
  };
  for (const GT_FMT format : std::span(kAcceptedFormats).first(std::size(kAcceptedFormats) - 1)) {
    SCOPED_TRACE(testing::Message() << std::hex << format);
    HdrConfig config = ConfigFor(format, 640, 480);
    config.mode = kHdrModeContinuous;
    TestEngine engine(config);
    std::vector<std::vector<uint8_t>> shown;
    std::vector<test::TestPlane> lumas;
    for (int i = 0; i < 6; ++i) {
      ASSERT_EQ(engine.Register(*Shifted(1 + i % 2, i < 4 ? 0 : 8, 0, format)), kFbOk);
      ASSERT_EQ(engine.Process(), kFbOk) << i;
      shown.push_back(bytes_of(*engine.result));
      lumas.push_back(engine.Luma());
    }
    for (int i : {2, 3, 4}) EXPECT_EQ(shown[i], shown[1]) << i;
    EXPECT_LT(test::RmsDifference(lumas[5].view().Crop({0, 0, 572, 432}),
                                  lumas[1].view().Crop({4, 0, 572, 432})),
              3);
  }
}

TEST(HdrEngine, FailuresAndNeighboursNeverChangeTheResult) {
  const HdrConfig config = ConfigFor(kFbFormatNv21, 816, 64);
  const OwnedImage dark = HalfDark(kFbFormatNv21, 816, 64, 1),
                   light = HalfDark(kFbFormatNv21, 816, 64, 4);
  const auto run = [&](FbHeap* heap) -> std::pair<FbStatus, uint32_t> {
    TestEngine engine(config, heap);
    // A refused creation leaves no engine to merge with, so its status is returned as it is. The
    // checksum is taken after success alone, when there is a result to read.
    const FbStatus status = engine.created ? engine.created : engine.Merge(*dark, *light);
    return {status, status ? 0 : test::Checksum(engine.Luma())};
  };
  const auto expected = run(nullptr);
  ASSERT_EQ(expected.first, kFbOk);
  // Two engines, each on a block of its own, are run by way of the bands. State shared between
  // them could show as a different checksum.
  RunBands(2, [&](int) { EXPECT_EQ(run(nullptr), expected); });
  // Fails one allocation in each round, a later one every time, on a fresh heap. Once nth is past
  // the last allocation of a whole run nothing fails, and the loop ends. Merge expects both
  // registrations to succeed, so the shortage has to surface in creation or in processing.
  for (int nth = 0;; ++nth) {
    test::TestHeap heap;
    heap.FailAllocation(nth);
    const FbStatus status = run(&heap).first;
    if (!heap.has_failed()) break;
    EXPECT_EQ(status, kFbNoMemory) << nth;
  }
  // A thread that can't be started must cost neither the status nor a byte of the luma.
  for (int nth = 0; nth < 24; ++nth) {
    const test::ScopedFault fault(test::Fault::kThreadStart, nth);
    EXPECT_EQ(run(nullptr), expected);
  }
}

}  // namespace
}  // namespace vxcam::hdr
