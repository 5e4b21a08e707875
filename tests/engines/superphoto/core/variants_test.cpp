// The roads that the C interface does not take: the engine's switches and the curve-merging driver.
#include <numeric>

#include "engines/superphoto/core/borders.h"
#include "engines/superphoto/core/curve_pipeline.h"
#include "engines/superphoto/core/pipeline.h"
#include "engines/superphoto/core/post_process.h"
#include "engines/superphoto/core/window_denoise.h"
#include "tests/engines/superphoto/core/loaded_engine.h"
#include "tests/support/fault_injection.h"

namespace vxcam::superphoto {
namespace {

constexpr Tuning kFiltered = {3, 3, 2, 1.2f};

// Also what two cameras would see that are four pixels apart.
Shots Shaken() {
  const Picture scene = Scene();
  Shots shots;
  // Frames 0 and 1 differ by four columns, as do 2 and 3, which gives the camera pairs. The seed
  // is the number of shots so far, so each has its own noise.
  for (const FbPoint shift : {FbPoint{4, 4}, {8, 4}, {0, 8}, {4, 8}})
    shots.push_back(Shot(scene, shift, kNoise, uint32_t(shots.size())));
  return shots;
}

// Frame 1 is the reference and the other three must all merge. The limits are loose enough for
// every variant, but each picture must also differ from all before it, so a switch that no longer
// has an effect fails the test.
TEST(Variants, EachSwitchChangesThePictureAndKeepsItGood) {
  const Switches variants[] = {{},
                               {.algorithm = Algorithm::kMultiExposure, .stereoMotion = true},
                               {.coarseTracking = false},
                               {.stereoMotion = true},
                               {.cellGrid = false},
                               {.sharpenKernel = 6},
                               {.unmaskedSharpen = true},
                               {.useFastSharpen = true}};
  Shots pictures;
  for (const Switches& switches : variants) {
    SCOPED_TRACE(&switches - variants);
    LoadedEngine engine(Shaken(), switches);
    // The tuning is set again for each engine, so the switches are the only thing that differs
    // between the pictures.
    engine->tuning = {3, 3, 1, 0.6f};
    ASSERT_TRUE(vdRunSuperPhotoYUV(engine, 1, engine.output()));
    EXPECT_EQ(engine->findings.mergeCount, 3);
    ExpectFlat(engine.picture, kFlat, kNoise, 2);
    EXPECT_GE(LineProfile(engine.picture).peak, 80);
    EXPECT_LE(LineProfile(engine.picture).echo, 15);
    EXPECT_EQ(std::ranges::count(pictures, engine.picture), 0);
    pictures.push_back(engine.picture);
  }
}

TEST(Variants, EveryWayOfEnlargingShowsTheSameScene) {
  // At 200 by 200 the first gray patch still fits and the line patch falls outside.
  const Shots shots = StillShots(Scene({200, 200}), 2);
  Shots pictures;
  for (const Switches& switches :
       {Switches{}, {.useFastSharpen = true}, {.blurBeforeUpscale = false}}) {
    LoadedEngine engine(shots, switches, {.zoom = 2});
    engine->tuning.secondarySharpen = 1;
    ASSERT_TRUE(vdRunSuperPhotoYUV(engine, 0, engine.output()));
    EXPECT_EQ(std::ranges::count(pictures, engine.picture), 0);
    // The picture is stored before the comparison, so the first one is compared with itself and
    // the later ones with the first.
    pictures.push_back(engine.picture);
    EXPECT_LT(test::RmsDifference(LumaOf(engine.picture), LumaOf(pictures[0])), 5);
  }
}

// A given level of 36 raises the luma strength from 3 to 6. With -1 the strength has to come from
// the measured residual and rises only to 4. The residuals are expected in both rows.
TEST(Variants, TheNoiseModelRetunesAfterTheMerge) {
  for (const auto& [noise_level, luma_denoise] : {std::pair{36.f, 6.f}, {-1.f, 4.f}}) {
    LoadedEngine engine(StillShots(Scene({320, 240}), 3));
    engine->tuning = {.lumaDenoise = 3, .noiseLevel = noise_level, .skipNoiseModel = false};
    ASSERT_TRUE(vdRunSuperPhotoYUV(engine, 0, engine.output()));
    EXPECT_NEAR(engine->findings.lumaResidual, 1.2 * kNoise, 1.5);
    EXPECT_NEAR(engine->findings.chromaResidualA, kNoise, 1.5);
    EXPECT_FLOAT_EQ(engine->tuning.lumaDenoise, luma_denoise);
  }
}

// Each is compared with single steps of the plain algorithm, which does just what it is told.
TEST(Variants, TheAlgorithmOrdersTheLumaFilters) {
  using enum Algorithm;
  using enum SharpenPlacement;
  // The picture is passed by value and filtered in place, so the noisy original can serve every
  // row.
  const auto filter = [](Picture picture, const Switches& switches, Tuning tuning, bool smooth) {
    LoadedEngine engine({picture}, switches);
    engine->tuning = tuning;
    EXPECT_TRUE(vdPostProcessLuma(engine, LumaOf(picture), LumaOf(picture), smooth, 2, {}));
    return picture;
  };
  // Each row gives the sharpening expected before and after denoising when kFiltered is asked for.
  // kSuperPhoto with kAfterDenoise sharpens not at all, kCoarseMotion sharpens first even though
  // it is told to do so afterwards, and kUnsmoothed ignores the request to smooth.
  const struct {
    Algorithm algorithm;
    SharpenPlacement placement;
    bool smooths;
    float before, after;
  } cases[] = {
      {kSuperPhoto, kBeforeDenoise, true, 2, 0.3f}, {kSuperPhoto, kAfterDenoise, true, 0, 0},
      {kPlain, kAfterDenoise, false, 0, 2},         {kPlain, kBoth, true, 2, 2},
      {kUnsmoothed, kBeforeDenoise, false, 2, 0},   {kCoarseMotion, kAfterDenoise, true, 2, 0}};
  const Picture noisy = Shot(Scene({64, 48}), {}, kNoise, 1);
  for (const auto& row : cases) {
    // The reference result is built in two runs: denoising with the first sharpening, then the
    // second sharpening with denoising at 0. The comparison is exact, so a change in order shows
    // even where the strengths are the same.
    Picture expected = filter(noisy, {kPlain}, {3, 0, row.before}, row.smooths);
    expected = filter(expected, {kPlain}, {0, 0, row.after}, false);
    const Switches switches = {.algorithm = row.algorithm, .sharpenPlacement = row.placement};
    EXPECT_TRUE(filter(noisy, switches, kFiltered, true) == expected) << &row - cases;
  }
}

TEST(Variants, EveryDenoiserSmoothsAFlatPatch) {
  const Picture noisy = Shot(Picture(96, 64), {}, kNoise, 1);
  const ConstPlane source = LumaOf(noisy);
  using Denoiser = std::function<void(Engine&, Plane)>;
  // The same plane is source and target here, while the later entries read the untouched noisy
  // source and write to the plane.
  const auto post_process = [](Engine& engine, Plane plane) {
    EXPECT_TRUE(vdPostProcessLuma(engine, plane, plane, false, 0, {}));
  };
  const Denoiser denoisers[] = {[&](Engine& engine, Plane plane) {
                                  engine.switches.useFastSharpen = true;
                                  post_process(engine, plane);
                                },
                                [&](Engine& engine, Plane plane) {
                                  engine.tuning.lumaFilterMode = LumaFilter::kBlockMatch;
                                  post_process(engine, plane);
                                },
                                [&](Engine& engine, Plane plane) {
                                  vdDenoiseLumaBoxBilateral(engine, test::TestPlane(source), plane);
                                },
                                [&](Engine& engine, Plane plane) {
                                  engine.tuning = {.lumaDenoise = 7, .sharpenAmount = 1};
                                  vdDenoiseLumaBoxBilateral(engine, test::TestPlane(source), plane);
                                },
                                [&](Engine& engine, Plane plane) {
                                  // The guide is flat and has twice the plane's sides, as luma has
                                  // beside its chroma, so it offers no edges that could hold back
                                  // the smoothing.
                                  vdDenoiseChromaBilateral(engine, source, plane,
                                                           test::TestPlane(192, 128, 100));
                                },
                                [&](Engine& engine, Plane plane) {
                                  engine.tuning.chromaDenoise = 40;
                                  vdBlurChromaBox(engine, source, plane, test::TestPlane(source));
                                }};
  for (const Denoiser& denoise : denoisers) {
    LoadedEngine engine({noisy});
    // These strengths are only a start; some entries replace them before they run.
    engine->tuning = {.lumaDenoise = 5, .chromaDenoise = 5};
    test::TestPlane plane(source);
    denoise(engine, plane);
    // The noise of 6 must fall below 4.8, while the mean may move by no more than 1.5.
    EXPECT_LT(test::Deviation(plane), 0.8 * kNoise) << &denoise - denoisers;
    EXPECT_NEAR(test::Mean(plane), kGray, 1.5) << &denoise - denoisers;
  }
}

TEST(Variants, TheReferenceAloneFillsTheBorders) {
  const auto source = test::TestPlane::FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  std::array<uint8_t, 511> table;
  // The table holds each index, wrapped to a byte. With the factor 2 a level of 255 reaches index
  // 510, the last of the 511 entries.
  std::iota(table.begin(), table.end(), 0);
  test::TestPlane same(3, 3), doubled(6, 6);
  // The rectangle includes both ends, so columns 1 and 2 of row 1 keep their 0 and all others come
  // out doubled.
  vdApplyCurveOutsideRect(source, same, 2, {1, 1, 2, 1}, table);
  EXPECT_TRUE(same == test::TestPlane::FromRows({{2, 4, 6}, {8, 0, 0}, {14, 16, 18}}));
  // Only the border is written, with each source pixel repeated. Row 3 keeps its zeros in columns
  // 1 to 3, while row 4 is border over its whole width.
  vdResizeBorderBands(doubled, source, {0, 0, 2, 2});
  EXPECT_EQ(doubled.RowValues(3), (std::vector<uint8_t>{4, 0, 0, 0, 6, 6}));
  EXPECT_EQ(doubled.RowValues(4), (std::vector<uint8_t>{7, 7, 8, 8, 9, 9}));
}

TEST(CurveDriver, MergesAShakenBurst) {
  const Switches variants[] = {
      {}, {.algorithm = Algorithm::kCoarseMotion}, {.stereoMotion = true}, {.halfChroma = true}};
  for (const Switches& switches : variants) {
    SCOPED_TRACE(&switches - variants);
    // The half-size chroma is told twice, to the engine and to the loader, and the two must agree.
    LoadedEngine engine(Shaken(), switches, {.threads = 2}, {.half_chroma = switches.halfChroma});
    ASSERT_TRUE(vdRunSuperPhotoWithCurves(engine, 1, engine.output()));
    EXPECT_EQ(engine->findings.mergeCount, 3);
    ExpectFlat(engine.picture, kFlat, 0.6 * kNoise, 4);
    const LineProfile line(engine.picture);
    EXPECT_GE(line.peak, 75);
    EXPECT_LE(line.echo, 15);
    // The reference is moved by 8, so the line's middle at 448 lies at 440. The output then
    // enlarges 629 columns to 640, which puts it near 447.7.
    EXPECT_NEAR(line.column, (kLinePatch.x + 48 - 8) * 640.0 / 629, 4);
  }
}

Picture DarkScene() {
  Picture scene = Scene({320, 240});
  // Gray 128 becomes 32, which leaves room for the curves to brighten.
  for (uint8_t& level : std::span(scene.luma(), 320 * 240)) level /= 4;
  FillPlane(ChromaOf(scene), 128);
  return scene;
}

TEST(CurveDriver, BrightensOneFrameOrSeveralIntoAPaddedOutput) {
  for (const auto& [count, sigmoid] : {std::pair{1, false}, {3, false}, {3, true}}) {
    // Every call builds a new engine, so the padded run cannot depend on the unpadded one.
    const auto run = [&](Picture out) {
      LoadedEngine engine(StillShots(DarkScene(), count), {.sigmoidToneMap = sigmoid});
      engine->tuning = {.lumaDenoise = 9.5, .sharpenAmount = 3, .curveLevel = 10};
      // The noise model runs only for the sigmoid row. There it is what raises the luma strength;
      // a single frame has it raised without the model.
      engine->tuning.skipNoiseModel = !sigmoid;
      // The padding is what the picture has beyond 320 by 240, 16 columns and 4 rows in the second
      // run.
      const _VDYUVImage output = {VD_YUV_NV21,      320,       240, out.width - 320,
                                  out.height - 240, out.luma()};
      EXPECT_TRUE(vdRunSuperPhotoWithCurves(engine, 0, output));
      EXPECT_EQ(engine->tuning.sharpenAmount, count == 1 ? 2 : 3);
      EXPECT_EQ(engine->tuning.lumaDenoise > 9.5, count == 1 || sigmoid);
      // Only the visible part is returned, so the exact comparison below leaves the padding out.
      return Components(out, {0, 0, 320, 240});
    };
    const auto unpadded = run(Picture(320, 240));
    EXPECT_GT(test::Mean(unpadded[0]), 1.5 * test::Mean(LumaOf(DarkScene())));
    EXPECT_TRUE(run(Picture(336, 244)) == unpadded);
  }
}

// Eleven frames lower independent noise by the root of 11, from 6 to about 1.8, below the limit of
// 2.1. The means must stay at the original levels, so the sum is brought back to the range of one
// frame.
TEST(CurveDriver, SumsAStillBurstIntoItsLastFrame) {
  LoadedEngine engine(StillShots(Scene({600, 200}), 11));
  ASSERT_TRUE(vdListAllFramesForCurves(engine, engine->frames()));
  const Frame& sum = engine->frames().back();
  for (const auto& [plane, level] :
       {std::pair{sum.y.Crop(kFlat), kGray}, {sum.u, kU}, {sum.v, kV}}) {
    EXPECT_NEAR(test::Mean(plane), level, 2);
    EXPECT_LT(test::Deviation(plane), 0.35 * kNoise);
  }
}

TEST(CurveDriver, ReportsAWrongSizeAndALackOfMemory) {
  for (const int count : {1, 2}) {
    // Each pass lets a later allocation fail, with a new engine, until a run ends before its fault
    // is reached.
    for (int nth = 0;; ++nth) {
      LoadedEngine engine(StillShots(DarkScene(), count), {.stereoMotion = true}, {});
      _VDYUVImage smaller = engine.output();
      smaller.height -= 2;
      // The wrong size is tried before the fault is armed, so it uses up none of the counted
      // allocations, and the refused call must leave the engine fit for a run.
      EXPECT_FALSE(vdRunSuperPhotoWithCurves(engine, 0, smaller));
      const test::ScopedFault fault(test::Fault::kAllocation, nth);
      // A run may succeed even though an allocation failed, and then the picture must be bright
      // enough. A run that fails without a fault is an error.
      const bool succeeded = vdRunSuperPhotoWithCurves(engine, 0, engine.output());
      // Two cameras fall back on the road for one.
      EXPECT_TRUE(succeeded ? test::Mean(LumaOf(engine.picture)) > 25 : fault.struck());
      if (!fault.struck()) break;
    }
  }
}

// Adding a buffer only registers it. The getter keeps returning null until the processing call has
// filled it.
TEST(Variants, TheOutputIsHandedOutOnlyAfterASuccess) {
  LoadedEngine engine({Picture(64, 48)});
  VDSuperPhoto_AddOutputBuffer(engine.picture.luma(), engine.handle());
  EXPECT_EQ(vdGetOutputBuffer(engine).data, nullptr);
  VDSuperPhoto_Process(0, 0, 0, 0, -1, -1, 0, 0, 0, 60, engine.handle());
  EXPECT_EQ(vdGetOutputBuffer(engine).data, engine.picture.luma());
}

}  // namespace
}  // namespace vxcam::superphoto
