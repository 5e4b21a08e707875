// The YUV pipeline, through the C interface.
#include <climits>
#include <cmath>

#include "engines/superphoto/core/tuning.h"
#include "engines/superphoto/filters/box.h"
#include "engines/superphoto/formats/layouts.h"
#include "tests/engines/superphoto/core/shots.h"
#include "tests/support/fault_injection.h"
#include "tests/support/log_recorder.h"

namespace vxcam::superphoto {
namespace {

using Bytes = std::vector<uint8_t>;
using Parameters = VDSuperPhotoRunParameters;

constexpr Parameters kFiltered = {.lumaDenoise = 4, .chromaDenoise = 3, .sharpenAmount = 2};
constexpr Parameters kEverything = {4, 3, 2, 5, -1, -1, 5, 5, 5, 60};

int Initialize(const JobSetup& s, _VDSuperPhotoEngine** engine) {
  return VDInitializeSuperPhotoWithCores(s.capacity, s.format, s.input.width, s.input.height,
                                         s.extraRows, s.extraBytesPerRow, s.mode, s.zoom,
                                         s.output.width, s.output.height, s.threads, engine);
}

int Process(const Parameters& p, _VDSuperPhotoEngine* engine) {
  return VDSuperPhoto_Process(p.lumaDenoise, p.chromaDenoise, p.sharpenAmount, p.toneMapLevel,
                              p.iso, p.noiseLevel, p.curveLevel, p.curveParamA, p.curveParamB,
                              p.ghostSensitivity, engine);
}

// Nothing when a call fails. The buffer has the exact size that the format needs.
std::optional<Picture> TryMerge(Shots shots, JobSetup setup = {},
                                const Parameters& parameters = {}) {
  setup.capacity = std::max(setup.capacity, int(shots.size()));
  if (setup.input == Size{}) setup.input = SizeOf(shots[0]);
  _VDSuperPhotoEngine* engine = nullptr;
  if (Initialize(setup, &engine) != 0) {
    EXPECT_EQ(engine, nullptr);
    return std::nullopt;
  }
  Picture out;
  out.width = VDSuperPhoto_GetOuputWidth(engine);
  out.height = VDSuperPhoto_GetOuputHeight(engine);
  const bool full_chroma = setup.format == VD_YUV_422SP || setup.format > VD_YUV_I420;
  out.bytes.resize(SizeOf(out).area() * (full_chroma ? 4 : 3) / 2);
  int status = VDSuperPhoto_AddOutputBuffer(out.luma(), engine);
  for (Picture& shot : shots) status |= VDSuperPhoto_AddFrame(shot.luma(), engine);
  status |= Process(parameters, engine);
  EXPECT_EQ(VDReleaseSuperPhoto(&engine), 0);
  return status == 0 ? std::optional(out) : std::nullopt;
}

Picture Merge(Shots shots, const JobSetup& setup = {}, const Parameters& parameters = {}) {
  return TryMerge(std::move(shots), setup, parameters).value();
}

TEST(SuperPhoto, OneFrameIsCroppedByThreePixelsAndRescaled) {
  const Picture scene = Scene(), out = Merge({scene});
  constexpr double kScale = 477.0 / 480;
  int strays = 0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      bool found = false;
      for (int near = 0; near < 9 && !found; ++near) {
        found = LumaOf(out).At(x, y) == LumaOf(scene).ClampedAt(int(kScale * x) + near % 3 - 1,
                                                                int(kScale * y) + near / 3 - 1);
      }
      strays += !found;
    }
  }
  EXPECT_EQ(strays, 0);
  EXPECT_EQ(test::MaxDifference(ChromaOf(out), ChromaOf(scene)), 0);
}

TEST(SuperPhoto, BlurredFramesAndFramesThatMovedTooFarAreLeftOut) {
  const Picture sharp = Scene();
  Picture blurred = sharp;
  vdBoxFilterHorizontal(LumaOf(sharp), LumaOf(blurred), 15, 1);
  Picture far = Shot(sharp, {0, 16}, 0, 1);
  for (uint8_t& level : std::span(far.luma(), kSceneSize.area())) level = level * 31 / 32;
  const Picture alone = Merge({sharp});
  EXPECT_EQ(Merge({blurred, sharp, blurred}), alone);
  EXPECT_EQ(Merge({far, sharp}), alone);
}

TEST(SuperPhoto, AShakenBurstLosesItsNoiseAndKeepsItsLines) {
  const Shots shots = ShakenShots(Scene());
  const Picture out = Merge(shots);
  ExpectFlat(out, kFlat, 0.6 * kNoise, 2);
  EXPECT_GE(test::Deviation(LumaOf(Merge({shots[0]})).Crop(kFlat)), 0.9 * kNoise);
  const LineProfile line(out);
  EXPECT_GE(line.peak, 80);
  EXPECT_LE(line.echo, 15);
}

TEST(SuperPhoto, ChromaIsAlignedAsLumaIs) {
  Picture scene = Scene();
  FillPlane(ChromaOf(scene).Crop({kPatch.x + 48, kPatch.y / 2, 48, 48}), 20);
  for (const int scale : {1, 2}) {
    const Picture out = Merge(ShakenShots(scene), {.zoom = float(scale)});
    const test::TestPlane v = Components(out, Scaled(kFlat, scale))[2];
    const auto between = [](int level) { return level > 40 && level < kV - 20; };
    EXPECT_LE(std::ranges::count_if(v.RowValues(10), between), 2 * scale - 1);
    EXPECT_NEAR(test::Mean(v), (20 + kV) / 2, 30);
  }
}

TEST(SuperPhoto, AMovingObjectShowsOnce) {
  constexpr FbPoint kPlaces[] = {{64, 64}, {280, 48}, {500, 80}, {100, 340}, {300, 320}};
  Picture scene = Scene();
  for (const auto& [x, y] : kPlaces) FillPlane(LumaOf(scene).Crop({x - 8, y - 8, 80, 80}), kGray);
  Shots shots;
  for (const auto& [x, y] : kPlaces) {
    Picture moment = scene;
    FillPlane(LumaOf(moment).Crop({x, y, 64, 64}), kGray + 100);
    shots.push_back(Shot(moment, {}, kNoise, x));
  }
  const Picture out = Merge(shots);
  std::vector<double> contrasts;
  for (const auto& [x, y] : kPlaces)
    contrasts.push_back(test::Mean(LumaOf(out).Crop({x + 24, y + 24, 16, 16})) - kGray);
  std::ranges::sort(contrasts);
  EXPECT_GE(contrasts[4], 85);
  EXPECT_LE(contrasts[3], 15);
  EXPECT_LE(test::Deviation(LumaOf(out).Crop({420, 300, 16, 56})), 0.6 * kNoise);
}

TEST(SuperPhoto, TheBytesDependNeitherOnTheCoresNorOnTheMachine) {
  const Shots shots = ShakenShots(Scene({482, 362}));
  for (const auto& [zoom, checksum] :
       {std::pair{1.f, 2461342279u}, {1.4f, 385066073u}, {2.f, 2517446996u}}) {
    const Picture out = Merge(shots, {.zoom = zoom}, kFiltered);
    EXPECT_EQ(test::Checksum({out.luma(), out.width, out.height * 3 / 2}), checksum) << zoom;
    EXPECT_EQ(Merge(shots, {.zoom = zoom, .threads = 4}, kFiltered), out) << zoom;
  }
}

TEST(SuperPhoto, CropModeShowsTheMiddle) {
  Picture scene = Scene();
  FillPlane(LumaOf(scene).Crop({0, 220, 640, 40}), 100);
  FillPlane(LumaOf(scene).Crop({300, 220, 40, 40}), 200);
  FillPlane(ChromaOf(scene).Crop({300, 110, 40, 20}), 20);
  const Shots shots = StillShots(scene, 3);
  for (const float zoom : {1.5f, 3.f, 8.f}) {
    const Picture out = Merge(shots, {.mode = VD_MODE_CROP, .zoom = zoom, .threads = 2});
    ASSERT_EQ(SizeOf(out), kSceneSize);
    const auto planes = Components(out, LumaOf(out).bounds());
    const Bytes luma = planes[0].RowValues(240), u = planes[1].RowValues(120);
    const auto bright = [](int level) { return level > 150; };
    const auto dark = [](int level) { return level < 55; };
    EXPECT_NEAR(std::ranges::find_if(luma, bright) - luma.begin(), 320 - 20 * zoom, zoom + 1);
    EXPECT_NEAR(std::ranges::count_if(luma, bright), 40 * zoom, 2 * zoom);
    EXPECT_NEAR(std::ranges::find_if(u, dark) - u.begin(), 160 - 10 * zoom, zoom + 1);
  }
}

TEST(SuperPhoto, CurvesAndToneMappingBrightenADarkBurst) {
  Picture scene = Scene({320, 240});
  for (uint8_t& level : std::span(scene.luma(), 320 * 240)) level /= 4;
  FillPlane(ChromaOf(scene), 124);
  for (int i = 0; i < 320 * 120; i += 2) scene.chroma()[i] = 134;
  const Shots shots = StillShots(scene, 3);
  for (const float zoom : {1.f, 2.f}) {
    for (const Parameters& parameters : {Parameters{.toneMapLevel = 8}, {.curveLevel = 10}}) {
      const Picture out = Merge(shots, {.zoom = zoom}, parameters);
      const auto planes = Components(out, LumaOf(out).bounds());
      EXPECT_GT(test::Mean(planes[0]), 1.5 * test::Mean(LumaOf(scene)));
      EXPECT_LT(test::Mean(planes[1]), 126);
      EXPECT_GT(test::Mean(planes[2]), 131);
    }
  }
}

// The same picture in another layout.
Picture As(int format, Picture picture) {
  const int area = int(SizeOf(picture).area());
  Bytes bytes = picture.bytes;
  if (format == VD_YUV_NV12 || format == VD_YUV_422SP) {
    const int repeats = format == VD_YUV_422SP ? 2 : 1;
    bytes.resize(area + area / 2 * repeats);
    for (int i = 0; i < area / 2 * repeats; ++i)
      bytes[area + i] = ChromaOf(picture).At((i % picture.width) ^ 1, i / picture.width / repeats);
  } else {
    LayoutConverter* const converters[] = {YUV420PFromYUVNV21Parallel, YUYVFromYUVNV21Parallel,
                                           UYVYFromYUVNV21Parallel};
    if (format != VD_YUV_I420) bytes.resize(2 * area);
    converters[format - VD_YUV_I420](picture.luma(), bytes.data(), picture.width, picture.height,
                                     1);
  }
  picture.bytes = bytes;
  return picture;
}

TEST(SuperPhoto, EveryFormatGivesThePictureThatNv21Does) {
  const Shots shots = StillShots(Scene({160, 120}), 3);
  for (JobSetup setup :
       {JobSetup{}, {.zoom = 2}, {.mode = VD_MODE_CROP, .zoom = 1.7f, .threads = 3}}) {
    const Picture expected = Merge(shots, setup, kFiltered);
    for (setup.format = VD_YUV_NV12; setup.format <= VD_YUV_UYVY; ++setup.format) {
      Shots converted;
      for (const Picture& shot : shots) converted.push_back(As(setup.format, shot));
      EXPECT_TRUE(Merge(converted, setup, kFiltered) == As(setup.format, expected))
          << setup.format << " at " << setup.zoom;
    }
  }
}

TEST(SuperPhoto, PaddedFramesGiveTheSamePackedPicture) {
  const Shots shots = StillShots(Scene({160, 120}), 3);
  Shots padded(3, Picture(160 + 24, 120 + 6, 7));
  for (int i = 0; i < 3; ++i) {
    CopyPlane(LumaOf(shots[i]), LumaOf(padded[i]));
    CopyPlane(ChromaOf(shots[i]), ChromaOf(padded[i]));
  }
  for (JobSetup setup : {JobSetup{}, {.zoom = 2}, {.mode = VD_MODE_CROP, .zoom = 2}}) {
    const Picture expected = Merge(shots, setup, kFiltered);
    setup.input = {160, 120};
    setup.extraBytesPerRow = 24;
    setup.extraRows = 6;
    EXPECT_EQ(Merge(padded, setup, kFiltered), expected);
  }
}

TEST(SuperPhoto, UnusualBurstsStillGiveAPicture) {
  const Picture scene = Scene({160, 120}), gray(160, 120);
  EXPECT_TRUE(TryMerge(StillShots(scene, 6), {.capacity = 10}));
  EXPECT_EQ(TryMerge(Shots(4, gray), {}, kFiltered), gray);
  Shots unrelated(4, gray);
  for (int i = 0; i < 4; ++i) CopyPlane(test::RandomPlane(160, 120, i), LumaOf(unrelated[i]));
  EXPECT_TRUE(TryMerge(unrelated, {}, kEverything));
  // An output that is much wider but no higher has fewer pixels than the intermediate merge.
  EXPECT_TRUE(TryMerge(StillShots(scene, 2), {.output = {256, 120}}, kEverything));
}

TEST(SuperPhoto, HundredsOfSmallRunsOfAnyShapeEndWell) {
  test::Random random(1);
  for (int run = 0; run < 200; ++run) {
    const Size size = {random.Between(4, 50), random.Between(4, 50)};
    const JobSetup setup = {.format = random.Between(VD_YUV_NV21, VD_YUV_UYVY),
                            .input = size,
                            .mode = std::min(size.width, size.height) >= 24 && run % 2,
                            .zoom = float(1 + run % 3 * random.Unit() * 2),
                            .output = {random.Between(0, 70), random.Between(0, 70)},
                            .threads = random.Between(1, 4)};
    const bool full_chroma = setup.format == VD_YUV_422SP || setup.format > VD_YUV_I420;
    Shots shots(random.Between(1, 7));
    for (Picture& shot : shots) {
      shot.bytes.resize(size.area() * (full_chroma ? 4 : 3) / 2);
      for (uint8_t& byte : shot.bytes) byte = uint8_t(random.Between(100, 100 + run % 100));
    }
    EXPECT_TRUE(TryMerge(shots, setup, run % 4 < 2 ? kEverything : kFiltered)) << run;
  }
}

TEST(SuperPhoto, NonsenseIsRefusedAtTheStart) {
  constexpr Size kSize = {64, 48};
  const JobSetup setups[] = {{.capacity = 0, .input = kSize},
                             {.format = 7, .input = kSize},
                             {.input = {-64, 48}},
                             {.input = {64, 2}},
                             {.input = {60000, 60000}},
                             {.input = kSize, .extraRows = -1},
                             {.input = kSize, .extraBytesPerRow = INT_MAX},
                             {.input = kSize, .zoom = INFINITY},
                             {.input = kSize, .mode = VD_MODE_CROP, .zoom = 1000},
                             {.input = kSize, .output = {INT_MAX, INT_MAX}}};
  for (const JobSetup& setup : setups) {
    _VDSuperPhotoEngine* engine = nullptr;
    EXPECT_EQ(Initialize(setup, &engine), 1) << &setup - setups;
    EXPECT_EQ(engine, nullptr);
  }
}

TEST(SuperPhoto, CallsOutOfOrderAreRefused) {
  const test::LogRecorder log;
  Picture frame(64, 48), out(64, 48);
  _VDSuperPhotoEngine* engine = nullptr;
  EXPECT_EQ(VDSuperPhoto_GetOuputWidth(engine) + VDSuperPhoto_GetOuputHeight(engine), -2);
  EXPECT_EQ(VDSuperPhoto_AddFrame(frame.luma(), engine), 1);
  EXPECT_EQ(VDSuperPhoto_AddOutputBuffer(out.luma(), engine), 1);
  EXPECT_EQ(Process({}, engine), 1);
  EXPECT_EQ(VDReleaseSuperPhoto(&engine), 1);

  ASSERT_EQ(Initialize({.input = {64, 48}, .threads = 0}, &engine), 0);
  EXPECT_EQ(log.Count("Marvind: SP: Version: 1.2.1, Build date: Oct 12 2017 12:21:00 (4 cores)"),
            1);
  VDSuperPhoto_AddOutputBuffer(out.luma(), engine);
  EXPECT_EQ(Process({}, engine), 1) << "no frames";
  EXPECT_EQ(VDSuperPhoto_AddFrame(frame.luma(), engine), 0);
  EXPECT_EQ(VDSuperPhoto_AddFrame(out.luma(), engine), 1) << "one frame too many";
  VDSuperPhoto_AddOutputBuffer(nullptr, engine);
  EXPECT_EQ(Process({}, engine), 1) << "no output";
  VDReleaseSuperPhoto(&engine);

  ASSERT_EQ(VDInitializeSuperPhoto(1, VD_BAYER_RAW16, 32, 32, 0, 0, 0, 1, 0, 0, &engine), 0);
  VDSuperPhoto_AddFrame(frame.luma(), engine);
  VDSuperPhoto_AddOutputBuffer(out.luma(), engine);
  EXPECT_EQ(Process({}, engine), 1) << "raw frames";
  VDReleaseSuperPhoto(&engine);
}

TEST(SuperPhoto, TheRulesOfTheHeaderHold) {
  const Shots shots = StillShots(Scene({96, 64}), 2);
  const auto yuv = [&](auto&& calls) {
    _VDSuperPhotoEngine* engine = nullptr;
    if (Initialize({.capacity = 2, .input = {96, 64}}, &engine)) return -1;
    Shots frames = shots;
    Picture out(96, 64);
    const int status = calls(engine, frames, out);
    VDReleaseSuperPhoto(&engine);
    return status;
  };
  const auto stacked = [](Size output, int overlap) {
    std::vector<uint16_t> samples(64 * 64 + output.area(), 512);
    _VDSuperPhotoEngine* engine = nullptr;
    Initialize({.format = VD_BAYER_RAW16, .input = {64, 64}}, &engine);
    VDSuperPhoto_AddFrame(samples.data(), engine);
    _VDBayerImage record = {output.width, output.height, 1, &samples[64 * 64 - overlap]};
    const int status = VDSuperPhoto_ApplyBayerStacking(1, 0, &record, engine);
    VDReleaseSuperPhoto(&engine);
    return status;
  };
  const struct {
    const char* rule;
    int status;
    int expected;
  } cases[] = {
      {"a mosaic of any even size", stacked({62, 40}, 0), 0},
      {"but not an odd one", stacked({63, 40}, 0), 1},
      {"nor one that overlaps a frame", stacked({64, 64}, 2), 1},
      {"a null output is taken",
       yuv([](auto* e, Shots&, Picture&) { return VDSuperPhoto_AddOutputBuffer(nullptr, e); }), 0},
      {"and then processing refuses it", yuv([](auto* e, Shots& frames, Picture&) {
         VDSuperPhoto_AddOutputBuffer(nullptr, e);
         VDSuperPhoto_AddFrame(frames[0].luma(), e);
         return Process({}, e);
       }),
       1},
      {"a frame added again is refused", yuv([](auto* e, Shots& frames, Picture&) {
         VDSuperPhoto_AddFrame(frames[0].luma(), e);
         return VDSuperPhoto_AddFrame(frames[0].luma(), e);
       }),
       1},
      {"and takes no place", yuv([](auto* e, Shots& frames, Picture& out) {
         VDSuperPhoto_AddOutputBuffer(out.luma(), e);
         VDSuperPhoto_AddFrame(frames[0].luma(), e);
         VDSuperPhoto_AddFrame(frames[0].luma(), e);
         return VDSuperPhoto_AddFrame(frames[1].luma(), e) | Process({}, e);
       }),
       0},
  };
  for (const auto& [rule, status, expected] : cases) EXPECT_EQ(status, expected) << rule;

  // Any mode but cropping is the full frame.
  EXPECT_EQ(TryMerge(shots, {.mode = 7}), Merge(shots));
}

TEST(SuperPhoto, AFailureIsReportedOrChangesNothing) {
  const Shots shots = StillShots(Scene({96, 64}), 3);
  const JobSetup setup = {.zoom = 2, .threads = 3};
  const Picture expected = Merge(shots, setup, kEverything);
  for (const test::Fault kind : {test::Fault::kAllocation, test::Fault::kThreadStart}) {
    int refusals = 0;
    for (int nth = 0;; ++nth) {
      const test::ScopedFault fault(kind, nth);
      const std::optional out = TryMerge(shots, setup, kEverything);
      EXPECT_TRUE(out ? *out == expected : fault.struck()) << nth;
      refusals += !out;
      if (!fault.struck()) break;
    }
    EXPECT_EQ(refusals > 0, kind == test::Fault::kAllocation);
  }
}

TEST(SuperPhoto, ClassifiesLowLight) {
  for (const auto& [level, darkness] : {std::pair{128, 0}, {100, 1}, {31, 3}, {10, 6}, {0, 10}}) {
    const test::TestPlane luma(70, 33, level);
    EXPECT_EQ(VDSuperPhoto_GetLowLightSceneValue(100, luma.data(), 70, 33), darkness);
    EXPECT_EQ(VDSuperPhoto_GetLowLightSceneValue(100, luma.data(), 70, 0), 0);
  }
}

}  // namespace
}  // namespace vxcam::superphoto
