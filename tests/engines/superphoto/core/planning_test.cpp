// The sizes and strengths that are settled before a pixel is touched.
#include <gtest/gtest.h>

#include "engines/superphoto/core/noise_model.h"
#include "engines/superphoto/core/post_process.h"

namespace vxcam::superphoto {
namespace {

TEST(Geometry, FollowsTheZoomBands) {
  constexpr int kFull = VD_MODE_FULL_FRAME, kCrop = VD_MODE_CROP;
  constexpr Size kFrame = {4000, 3000};
  const struct {
    JobSetup setup;
    Size output;
    bool upscale;
    std::optional<Size> intermediate;
  } cases[] = {
      {{.mode = kFull, .zoom = 0.5}, kFrame, false},
      {{.mode = kFull, .zoom = NAN}, kFrame, false},
      {{.mode = kFull, .zoom = 2, .output = {4000, 2000}}, {8000, 6000}, true, Size{6000, 4500}},
      {{.mode = kFull, .zoom = 3, .output = {4401, 3301}}, {4400, 3300}, false},
      {{.mode = kFull, .output = {4800, 3600}}, {4800, 3600}, true},
      {{.mode = kFull, .output = {6000, 4500}}, {6000, 4500}, true},
      {{.capacity = 1, .mode = kCrop, .zoom = 2}, kFrame, false},
      {{.capacity = 2, .mode = kCrop, .zoom = 1.09f}, kFrame, false},
      {{.capacity = 2, .mode = kCrop, .zoom = 1.1f}, kFrame, true, Size{3636, 2726}},
      {{.capacity = 2, .mode = kCrop, .zoom = 2}, kFrame, true, Size{2000, 1500}},
      {{2, VD_BAYER_RAW16, {}, 0, 0, kCrop, 2}, kFrame, true, kFrame},
      {{.capacity = 2, .mode = kCrop, .zoom = 3}, kFrame, true, Size{1998, 1500}},
      {{.capacity = 2, .mode = kCrop, .zoom = 4}, kFrame, true, Size{2000, 1500}},
      {{.capacity = 2, .mode = kCrop, .zoom = 1.1f, .output = {4002, 3002}}, {4002, 3002}, false},
      {{.capacity = 2, .mode = kCrop, .zoom = 1.3f, .output = {4002, 3002}}, {4002, 3002}, true},
      {{2, VD_YUV_NV21, {}, 0, 0, kCrop, 4, {4002, 3002}}, {4002, 3002}, true, Size{1500, 1124}},
  };
  // The row must be bound by reference, because its address minus the array gives the row number
  // printed on a failure.
  for (const auto& row : cases) {
    JobSetup setup = row.setup;
    // The rows leave the input size empty, so it has to be set before the plan is made.
    setup.input = kFrame;
    const Geometry geometry = PlanGeometry(setup).value();
    // An empty intermediate size equals only another empty one, so rows that name none also check
    // that none is planned.
    EXPECT_EQ(std::tie(geometry.output, geometry.upscale, geometry.intermediate),
              std::tie(row.output, row.upscale, row.intermediate))
        << &row - cases;
  }
}

// The region is what gets processed around the crop: wider than the crop where the frame allows
// it, and held to a smallest size at high zoom.
TEST(Geometry, TheRegionIsTheCropWithRoomForShake) {
  const auto region = [](int format, float zoom) {
    return PlanGeometry({2, format, {4000, 3000}, 0, 0, VD_MODE_CROP, zoom})->region;
  };
  // At 1.02 the crop plus its margin would be larger than the frame, so the whole frame is taken.
  EXPECT_EQ(region(VD_YUV_NV21, 1.02f), (FbRect{0, 0, 4000, 3000}));
  // The crop of 2000 by 1500 grows by a tenth to 2200 by 1650. Centred, it starts at 900 and 675,
  // and the odd row is moved to 674.
  EXPECT_EQ(region(VD_YUV_NV21, 2), (FbRect{900, 674, 2200, 1650}));
  // A tenfold zoom would leave 400 by 300, but the region stops at a quarter of the frame's sides,
  // and at half of them for the raw format below.
  EXPECT_EQ(region(VD_YUV_NV21, 10), (FbRect{1500, 1124, 1000, 750}));
  EXPECT_EQ(region(VD_BAYER_RAW16, 10), (FbRect{1000, 750, 2000, 1500}));
}

// A value out of range gives way to a fixed default and not to the nearest limit: 11 in the first
// field becomes 3, not 10. The last row holds values that are still accepted and must come back
// unchanged.
TEST(Tuning, ValuesOutOfRangeAreReplaced) {
  using Parameters = VDSuperPhotoRunParameters;
  const std::pair<Parameters, Parameters> cases[] = {
      {{-1, -1, -2, -4, 0, 0, -1, -1, -1, -1}, {3, 5, 0, 0, -1, -1, 5, 5, 5, 60}},
      {{11, 11, 99, 11, 16001, 100.5, 11, 11, 11, 101}, {3, 5, 99, 5, -1, -1, 5, 5, 5, 60}},
      {{10, 10, 1, 10, 16000, 100, 10, 10, 10, 100}, {10, 10, 1, 10, 16000, 100, 10, 10, 10, 100}}};
  // The pair is copied because the call changes the parameters in place and the table is constant.
  for (auto [given, expected] : cases) {
    vdLimitSuperPhotoRuntimeParameters(given);
    EXPECT_EQ(given, expected);
  }
}

// Luma and chroma denoising, then both sharpenings.
void ExpectStrengths(const Tuning& tuning, std::array<float, 4> expected) {
  const std::array actual = {tuning.lumaDenoise, tuning.chromaDenoise, tuning.sharpenAmount,
                             tuning.secondarySharpen};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << i;
}

TEST(Tuning, AKnownIsoReplacesTheStrengths) {
  const struct {
    int iso;
    float zoom;
    bool crop;
    std::array<float, 4> strengths;
  } cases[] = {{100, 1, false, {2, 2, 5.5, 3.3}},   {101, 1, false, {3, 2, 5.5, 2.75}},
               {1200, 20, true, {3, 3.5, 10, 2.5}}, {5000, 4, false, {5.5, 6, 6, 1.5}},
               {-1, 8, true, {7, 8, 15, 9}},        {-1, 8, false, {7, 8, 12, 7.2}}};
  for (const auto& [iso, zoom, crop, strengths] : cases) {
    Tuning tuning;
    vdSetSuperPhotoRunParameters({7, 8, 12}, tuning);
    // The ISO has to be stored before the tuning step, which reads it from there.
    vdSetEngineISO(iso, tuning);
    vdTuneParemtersBasedOnISO(tuning, zoom, crop);
    ExpectStrengths(tuning, strengths);
  }
}

TEST(Tuning, TheChromaSigmaIsInterpolated) {
  for (const auto& [strength, sigma] : {std::pair{0.5f, 1}, {3.5f, 10}, {9.5f, 28}, {13.5f, 30}})
    EXPECT_EQ(ChromaSigma(strength), sigma);
}

Tuning Given(float luma, float chroma, float sharpen, float noise, bool keep_sharpen = false) {
  return {.lumaDenoise = luma,
          .chromaDenoise = chroma,
          .sharpenAmount = sharpen,
          .noiseLevel = noise,
          .keepSharpen = keep_sharpen};
}

// Level 1 takes 2 off the chroma strength, 5 to 3, while a luma strength of 1.5 stops at 0. A
// strength of 0 stays off even at level 99, keepSharpen holds the sharpening at 4 while both
// denoisers rise, and a negative level changes nothing.
TEST(NoiseModel, MovesTheStrengthsByTheNoiseLevel) {
  const std::pair<Tuning, std::array<float, 4>> cases[] = {{Given(1.5, 9.5, 4, 16), {2, 10, 5, 0}},
                                                           {Given(1.5, 5, 14, 1), {0, 3, 15, 0}},
                                                           {Given(0, 0, 0, 99), {0, 0, 0, 0}},
                                                           {Given(1, 1, 4, 99, true), {4, 4, 4, 0}},
                                                           {Given(1, 1, 4, -1), {1, 1, 4, 0}}};
  for (auto [tuning, strengths] : cases) {
    vdAdjustForNoiseLevel(tuning);
    ExpectStrengths(tuning, strengths);
  }
}

// Rows with an ISO pass a residual of 0, so their strengths can only come from the ISO. The last
// row has no ISO and depends on the residual of 10.
TEST(NoiseModel, MovesThemByTheIsoOrTheResidual) {
  const struct {
    int iso;
    float residual;
    float zoom;
    std::array<float, 4> strengths;
  } cases[] = {{1200, 0, 1, {2, 2.5, 6, 1.5}},
               {300, 0, 1, {2, 1, 6, 2.7}},
               {9000, 0, 5, {4.5, 5, 13, 3.75}},
               {-1, 10, 1, {2, 1.75, 6, 1.65}}};
  for (const auto& [iso, residual, zoom, strengths] : cases) {
    Tuning tuning = {.lumaDenoise = 1, .chromaDenoise = 1, .sharpenAmount = 6, .iso = iso};
    vdTuneFromResidualNoise(tuning, zoom, residual);
    ExpectStrengths(tuning, strengths);
  }
  for (const auto& [residual, gentle, steep] :
       {std::tuple{1.f, 100, 200}, {5.5f, 263, 822}, {7.f, 509, 1333}, {10.5f, 1500, 2000}}) {
    EXPECT_EQ(vdResidualToIso(residual), gentle);
    EXPECT_EQ(vdResidualToIsoSteep(residual), steep);
  }
  // 15 lies halfway between the knots 10 and 20, so the result is halfway from 15 to -5, which is
  // 5.
  const int knots[] = {0, 10, 20}, values[] = {5, 15, -5};
  EXPECT_FLOAT_EQ(::vdInterpolateTable(knots, values, 3, 15), 5);
}

}  // namespace
}  // namespace vxcam::superphoto
