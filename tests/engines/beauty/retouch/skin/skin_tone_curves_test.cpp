/*
 * Pins the byte tables that MakeSkinToneCurves builds for luma, Cb and Cr to worked values at
 * level 64, with the strength at 255. Rows that share a mode but not a skin show that the curves
 * depend on the skin as well. The luma curve has to start at 0 and stay sorted, while the chroma
 * curves may dip by one.
 */
#include "engines/beauty/retouch/skin/skin_tone_curves.h"

#include <gtest/gtest.h>

#include "engines/beauty/image/level_tables.h"

namespace vxcam::beauty {
namespace {

using enum SkinToneMode;

TEST(SkinToneCurves, GiveWorkedValuesAndNeverInvert) {
  constexpr struct {
    SkinToneMode mode;
    Ycc skin;
    Ycc at_64;  // at level 255
  } kCases[] = {
      {kWhiten, {130, 114, 147}, {117, 67, 64}}, {kWhiten, {60, 114, 147}, {96, 67, 64}},
      {kLighten, {130, 114, 147}, {73, 79, 77}}, {kDeepen, {130, 114, 147}, {61, 56, 54}},
      {kTan, {130, 124, 132}, {34, 53, 52}},     {kTan, {130, 114, 147}, {34, 61, 60}},
      {kTan, {60, 104, 133}, {46, 64, 60}},      {kTint, {130, 114, 147}, {64, 67, 97}},
  };
  for (const auto& [mode, skin, at_64] : kCases) {
    const auto [y, cb, cr] = MakeSkinToneCurves(mode, 255, {skin}, {0, 70, 180});
    EXPECT_EQ(std::tuple(+y[64], +cb[64], +cr[64]), std::tuple(+at_64.y, +at_64.cb, +at_64.cr));
    EXPECT_EQ(y[0], 0);
    EXPECT_TRUE(std::ranges::is_sorted(y));
    // Chroma weights overshoot, which can turn a level step into a dip of one.
    const auto falls = [](int level, int next) { return next < level - 1; };
    for (const ByteTable& curve : {cb, cr})
      EXPECT_EQ(std::ranges::adjacent_find(curve, falls), curve.end());
  }
}

// Chroma of 128 is neutral, so there is no hue to move towards. The tint's luma of 0 must not
// darken anything either.
TEST(SkinToneCurves, AGreyTintChangesNothing) {
  const auto [y, cb, cr] = MakeSkinToneCurves(kTint, 255, kTypicalSkin, {0, 128, 128});
  for (const ByteTable& curve : {y, cb, cr}) EXPECT_EQ(curve, kIdentityTable);
}

}  // namespace
}  // namespace vxcam::beauty
