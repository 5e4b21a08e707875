/*
 * Checks how a caller's parameter record becomes Settings and how a caller's image is readied for
 * retouching. UnpackParams goes by the size that the record states and either fills the Settings
 * or leaves them alone. PreparedImage changes the caller's chroma in place and undoes that when it
 * is destroyed, so its scope decides which layout the picture has.
 */
#include "engines/beauty/context/retouch_context.h"
#include "tests/support/scenes.h"

namespace vxcam::beauty {
namespace {

TEST(Settings, ARefusedRecordChangesNothing) {
  // Each entry spoils one thing in a good record: a size between two versions, a feature's own
  // size, or an option of a feature that level 5 turns on.
  void (*const spoil[])(FbParams&) = {
      [](FbParams& p) { p.size = 88; },
      [](FbParams& p) { p.red_spots.size = 12; },
      [](FbParams& p) {
        p.skin_smoothing = {16, 5, 0x104, 1};
      },
      [](FbParams& p) {
        p.skin_tone = {20, 5, 1, 3};
      },
      [](FbParams& p) {
        p.eye_rings = {12, 5, 6};
      },
  };
  for (auto change : spoil) {
    FbParams params = BlankParams();
    // A valid feature beside the spoiled one. If it were stored before the refusal, enabled()
    // would not be 0.
    params.teeth_whitening.level = 9;
    change(params);
    Settings settings;
    EXPECT_EQ(UnpackParams(&params, &settings), kFbBadArgument);
    EXPECT_EQ(settings.enabled(), 0u);
  }
}

TEST(Settings, ReadTheSmoothingStyleFromTheModeAndTheOptionsOfAFeatureThatIsOn) {
  // The last case has level 0, so its options 7 and 9 are neither refused nor used, and the style
  // follows from mode 3 alone. The two middle cases differ only in the mode: 9 adds soft, 2 does
  // not.
  constexpr struct {
    FbSkinSmoothingParams feature;
    uint32_t mode;
    SmoothingStyle style;
  } kCases[] = {
      {{16, 5, 0x103, 2}, 1, {.broad = true, .every_region = true, .soft = true, .flat_limit = 64}},
      {{16, 5, 1, 1}, 2, {.guarded = true, .flat_limit = 45}},
      {{16, 5, 1, 1}, 9, {.guarded = true, .soft = true, .flat_limit = 45}},
      {{16, 0, 7, 9}, 3, {.guarded = true, .soft = true, .flat_limit = 45}},
  };
  for (const auto& [feature, mode, style] : kCases) {
    FbParams params = BlankParams();
    params.skin_smoothing = feature;
    params.mode = mode;
    Settings settings;
    ASSERT_EQ(UnpackParams(&params, &settings), kFbOk);
    EXPECT_EQ(settings.smoothing, style) << feature.option_a << " " << mode;
  }
}

TEST(Settings, EachVersionCarriesItsOwnFeatures) {
  FbParams params = BlankParams();
  params.spot_removal.level = params.face_reshaping.level = 1;
  // All three features are on in every round; only the stated size decides which of them are read.
  params.eye_shadow = {16, 1, 9, {{255, 0, 0}}};
  Settings settings;
  for (auto [size, enabled] : {std::pair{84u, MaskOf(kFbSpotRemoval)},
                               {92, MaskOf(kFbSpotRemoval, kFbFaceReshaping)},
                               {192, MaskOf(kFbSpotRemoval, kFbFaceReshaping, kFbEyeShadow)}}) {
    params.size = size;
    // A copy of exactly that many bytes, so that a read past the stated size leaves the
    // allocation, where a memory checker can catch it.
    const std::vector exact((char*)&params, (char*)&params + size);
    ASSERT_EQ(UnpackParams((const FbParams*)exact.data(), &settings), kFbOk);
    EXPECT_EQ(settings.enabled(), enabled);
  }
  // The settings are those of the last round, 192 bytes. Style 9 is read as 4, and pure red gives
  // Y 76, Cb 84 (84.97 rounded down) and Cr 255.
  EXPECT_EQ(settings.eye_shadow_style, 4);
  EXPECT_EQ(settings.eye_shadow_colors[0], (Ycc{76, 84, 255}));
}

TEST(PreparedImage, IsNv12WhileItLivesAndNv21Afterwards) {
  Picture picture(1200, 900);
  // The first chroma byte of NV21 is a Cr. In NV12 it is a Cb, so reading 200 as cr below proves
  // that the bytes were exchanged along with the format.
  picture.chroma()[0] = 200;
  const Picture before = picture;
  const FbImage image = picture.image();
  {
    PreparedImage prepared;
    ASSERT_EQ(prepared.FbPrepareImage(nullptr, &image), kFbOk);
    EXPECT_EQ(prepared.image.format, kFbFormatNv12);
    EXPECT_EQ(prepared.ycc.Pixel(0, 0).cr, 200);
    // Both sides shrink by 1024 / 1200, which takes 900 to 768.
    EXPECT_EQ(prepared.face_size, (Size{1024, 768}));
    EXPECT_EQ(prepared.area_scale(), 75);
  }
  const FbImage wider = {.width = 2000, .height = 100};
  const FbImage sliver = CropImage(image, {0, 0, 1200, 2});
  const FbImage gray = GrayImage(test::LumaOf(picture));
  EXPECT_EQ(PreparedImage().FbPrepareImage(&wider, &image), kFbBadArgument);
  EXPECT_EQ(PreparedImage().FbPrepareImage(nullptr, &sliver), kFbBadArgument);
  EXPECT_EQ(PreparedImage().FbPrepareImage(nullptr, &gray), kFbUnsupported);
  // Holds for the prepared image, whose scope has ended, and for the three refused ones.
  EXPECT_EQ(picture, before);
}

}  // namespace
}  // namespace vxcam::beauty
