/*
 * Tests eye enlarging from the shape of one lens up to the call that treats both eyes of a face.
 * EyeLens tells how far from the centre each target pixel is read, the FbEyeWarp functions apply
 * that to one image layout, and FbEnlargeEyes adds the checks on settings, faces and analysis.
 * WarpCall supplies a good call that the tests run or spoil, and checksums show whether any pixel
 * changed.
 */
#include "engines/beauty/geometry/eye_enlarging.h"

#include "engines/beauty/geometry/eye_lens.h"
#include "engines/beauty/geometry/eye_warp.h"
#include "tests/engines/beauty/geometry/warp_fixture.h"

namespace vxcam::beauty {
namespace {

FbEyeRecord Iris(int x, int y, int radius) {
  return {.iris_centre = {x, y}, .iris_radius = radius};
}

TEST(EyeLens, SizeAndPlace) {
  // A box of 45 has 22 pixels on each side of its middle one, which puts the lens at (52, 40) with
  // twice the iris's radius. At level 999 the radius is three times the iris's.
  EXPECT_EQ(EyeLens(Iris(51, 41, 11), 100).Bounds(), (FbRect{30, 18, 45, 45}));
  EXPECT_EQ(EyeLens(Iris(0, 0, 100), 999).radius(), 300);
  // The iris spans 0 to 24, so it needs 25 columns; with 24 the last one is missing. A negative
  // radius is refused even though the centre is inside.
  EXPECT_TRUE(FbEyeRegionInImage(Iris(12, 12, 12), 25, 25, 1));
  EXPECT_FALSE(FbEyeRegionInImage(Iris(12, 12, 12), 24, 25, 1));
  EXPECT_FALSE(FbEyeRegionInImage(Iris(12, 12, -4), 25, 25, 1));
}

TEST(EyeLens, MagnifiesTheMiddleAndKeepsTheRimAtEveryLevelAndSize) {
  constexpr double kSlack = 0.01;  // the arcs' radii are given to two decimals
  for (const int iris_radius : {40, 5000}) {
    // At level 0 the point halfway to the rim would be read from halfway. Each level may move that
    // by no more than 0.02 from the one before, and the last one reads it from 0.41, which is what
    // magnifies the middle.
    double previous = 0.501;
    for (int level = 1; level <= kMaxEyeLevel; ++level) {
      const EyeLens lens(Iris(0, 0, iris_radius), level);
      // Distances are in fixed point, 4096 to the pixel. Dividing by the rim makes lenses of
      // radius 40 and 5000 comparable.
      const double rim = lens.radius() * 4096;
      const double middle = lens.SourceDistance(int(rim / 2)) / rim;
      EXPECT_NEAR(lens.SourceDistance(0) / rim, 0, kSlack) << level;
      EXPECT_NEAR(lens.SourceDistance(int(rim)) / rim, 1, kSlack) << level;
      EXPECT_NEAR(middle, previous, 2 * kSlack) << level;
      previous = middle;
    }
    EXPECT_NEAR(previous, 0.41, 0.01);
  }
}

TEST(EyeEnlarging, IrisesGrowAndNothingElseChanges) {
  WarpCall call;
  const auto iris_distance = [](int x, int y) {
    return std::min(Distance({x, y}, WarpCall::kEyes[0]), Distance({x, y}, WarpCall::kEyes[1]));
  };
  const Channel luma = call.picture.ycc.y;
  // Irises become black discs of radius 10, and everything else is lifted to 192 or more, so a
  // dark pixel can only come from an iris.
  WarpCall::Paint(luma,
                  [&](int x, int y) { return iris_distance(x, y) < 10 ? 0 : luma.At(x, y) | 192; });
  // Copied after the painting, so that only the warp can make a difference.
  const test::TestPlane before(LumaPlane(*call.pixels));
  ASSERT_EQ(FbEnlargeEyes(call.context), kFbOk);
  int dark = 0;
  for (int y = 0; y < luma.height; ++y) {
    for (int x = 0; x < luma.width; ++x) {
      dark += luma.At(x, y) < 112;
      ASSERT_TRUE(iris_distance(x, y) <= 30 || luma.At(x, y) == before.At(x, y));
    }
  }
  // Half the dark pixels belong to each eye, and the radius follows from the area of a disc: it
  // has to grow from 10 to about 12.5.
  EXPECT_NEAR(std::sqrt(dark / 2 / std::numbers::pi), 12.5, 0.5);
}

// Pins the exact output for each layout, so a change of rounding by a single level is noticed.
TEST(EyeEnlarging, GivesTheSameBytesEverywhere) {
  const std::pair<GT_FMT, uint32_t> kCases[] = {
      {kFbFormatNv12, 2481150323u},   {kFbFormatYuv420, 3549469442u},
      {kFbFormatYuv422, 2234604372u}, {kFbFormatYuv444, 2159499826u},
      {kFbFormatYuyv, 1443397351u},   {kFbFormatUyvy, 3417477031u}};
  for (const auto& [format, checksum] : kCases) {
    WarpCall call(format);
    EXPECT_EQ(FbEnlargeEyes(call.context), kFbOk);
    EXPECT_EQ(call.Checksum(), checksum) << std::hex << format;
  }
}

TEST(EyeEnlarging, RefusalsLeaveTheImageAlone) {
  // Each entry spoils one part of a good call. Where only the second eye is at fault, the first
  // must not have been warped either, so both have to be checked and given their memory before a
  // pixel is written.
  const std::pair<void (*)(WarpCall&), FbStatus> kCases[] = {
      {[](WarpCall& c) { c.settings.levels = {}; }, kFbNothingDone},
      {[](WarpCall& c) { c.faces[0].analysis = nullptr; }, kFbNothingDone},
      {[](WarpCall& c) { c.faces[0].face.eyes[1] = {}; }, kFbNothingDone},
      {[](WarpCall& c) { c.analysis.eye_pair.accepted = false; }, kFbNothingDone},
      {[](WarpCall& c) { c.analysis.eye_pair.eyes[1].found = false; }, kFbNothingDone},
      {[](WarpCall& c) { c.analysis.eye_pair.face_width = 0; }, kFbNothingDone},
      {[](WarpCall& c) { c.faces[0].face.rect.width = 281; }, kFbBadArgument},
      {[](WarpCall& c) { c.analysis.eye_pair.eyes[1].iris_centre.x = 510; }, kFbFailed},
      {[](WarpCall& c) { c.analysis.eye_pair.eyes[0].iris_radius = 0; }, kFbBadArgument},
      {[](WarpCall& c) { c.picture.image.format = kFbFormatGray; }, kFbUnsupported},
      {[](WarpCall& c) { c.heap.FailAllocation(1); }, kFbNoMemory},
      {[](WarpCall& c) { c.heap.FailAllocation(2); }, kFbNoMemory},
      {[](WarpCall& c) { c.heap.FailAllocation(3); }, kFbNoMemory},  // the second eye's
      {[](WarpCall& c) { c.heap.FailAllocation(5); }, kFbNoMemory}};
  // The index only names the failing case in the message.
  for (int i = 0; const auto& [spoil, status] : kCases) {
    WarpCall call;
    // Taken before the spoiling, which touches settings, records or the heap but no pixels.
    const uint32_t before = call.Checksum();
    spoil(call);
    EXPECT_EQ(FbEnlargeEyes(call.context), status) << i++;
    EXPECT_EQ(call.Checksum(), before);
  }
}

// As one eye after the other, whether the lenses lie apart or meet, in each layout.
TEST(EyeWarp, PairsAsInTurn) {
  const auto one = [](FbHeap* heap, const FbImage& image, const FbEyeRecord& eye) {
    if (IsInterleaved422(image.format)) return FbEyeWarpPacked422(heap, image, eye, 256);
    if (image.format == kFbFormatNv12) return FbEyeWarpSemiPlanar(heap, image, eye, 256);
    return FbEyeWarpThreePlane(heap, image, eye, 256);
  };
  for (const GT_FMT format : {kFbFormatNv12, kFbFormatYuv420, kFbFormatYuyv}) {
    // Around irises of radius 10 the lenses reach at most 30 pixels, so at 90 they lie apart and
    // at 31 they overlap. In the overlap the second eye must read what the first has written, as
    // it does when they are warped in turn.
    for (const int apart : {90, 31}) {
      const FbEyeRecord eyes[] = {Iris(150, 140, 10), Iris(150 + apart, 141, 10)};
      WarpCall in_turn(format), paired(format);
      for (const FbEyeRecord& eye : eyes)
        ASSERT_EQ(one(&in_turn.heap, *in_turn.pixels, eye), kFbOk);
      ASSERT_EQ(FbEyeWarpPair(&paired.heap, *paired.pixels, eyes, 256), kFbOk);
      EXPECT_EQ(paired.Checksum(), in_turn.Checksum()) << std::hex << format << std::dec << apart;
    }
  }
}

TEST(EyeWarp, ReachesTheCornersOfTheImage) {
  // With three iris radii, 12 pixels, the lens around (12, 12) spans 0 to 24 and fits. Around (12,
  // 14) it would need row 26, and the last one is 25.
  WarpCall call(kFbFormatYuv420, 0, {26, 26});
  const FbImage& image = *call.pixels;
  EXPECT_EQ(FbEyeWarpThreePlane(&call.heap, image, Iris(12, 12, 4), 256), kFbOk);
  // An iris without a radius is accepted here, although FbEnlargeEyes refuses it with
  // kFbBadArgument.
  EXPECT_EQ(FbEyeWarpThreePlane(&call.heap, image, Iris(12, 12, 0), 256), kFbOk);
  EXPECT_EQ(FbEyeWarpThreePlane(&call.heap, image, Iris(12, 14, 4), 256), kFbFailed);
  // A function given another layout refuses it, but with different codes: kFbUnsupported from the
  // semi-planar one, kFbBadArgument from the packed one.
  EXPECT_EQ(FbEyeWarpSemiPlanar(&call.heap, image, Iris(12, 12, 4), 256), kFbUnsupported);
  EXPECT_EQ(FbEyeWarpPacked422(&call.heap, image, Iris(12, 12, 4), 256), kFbBadArgument);
}

}  // namespace
}  // namespace vxcam::beauty
