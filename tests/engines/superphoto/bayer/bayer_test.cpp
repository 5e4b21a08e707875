// Raw frames: records and files, levels, small images, demosaic, sharpening and re-mosaic.

#include <gtest/gtest.h>

#include "engines/superphoto/bayer/demosaic.h"
#include "engines/superphoto/bayer/remosaic.h"
#include "engines/superphoto/bayer/sharpen.h"
#include "engines/superphoto/bayer/small_luma.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "tests/engines/superphoto/runtime/record.h"
#include "tests/support/fault_injection.h"
#include "tests/support/measure.h"
#include "tests/support/scenes.h"
#include "tests/support/scratch_device.h"

namespace vxcam::superphoto {
namespace {

using namespace test;
using Samples = TestPlaneOf<uint16_t>;

// Even x + y is green (1); otherwise even rows hold red (0) and odd rows blue (2). So (5, 4) is
// red and (4, 5) is blue.
int ChannelAt(int x, int y) { return (x + y) % 2 == 0 ? 1 : 2 * (y % 2); }

Samples RandomSamples(int width, int height, int high) {
  Random random(9);
  return Samples::Generate(width, height, [&](int, int) { return random.Between(0, high); });
}

// Type 1 marks 16-bit samples, type 0 bytes. The record only borrows the pointer, so the mosaic
// must outlive it.
_VDBayerImage RecordOf(Samples& mosaic) {
  return {mosaic.width(), mosaic.height(), 1, mosaic.data()};
}

Samples Demosaic(const Samples& mosaic) {
  // The fill of 9999 lies above the 1023 that results may reach, so a sample left unwritten stands
  // out.
  Samples rgb(3 * mosaic.width(), mosaic.height(), 9999);
  EXPECT_EQ(vdInterpolateBayerImage(mosaic, rgb), 0);
  return rgb;
}

// Copies what the C interface made, and frees it.
std::vector<TestPlane> Take(_VDGrayImage** images, int count) {
  std::vector<TestPlane> planes;
  // A null array skips the loop and free(nullptr) does nothing, so a failed call yields an empty
  // vector.
  for (int i = 0; images && i < count; ++i) {
    planes.emplace_back(ViewOf(images[i]));
    vdReleaseGrayImage(&images[i]);
  }
  std::free(images);
  return planes;
}

TEST(BayerImage, FilesHoldTheBareSamples) {
  const ScratchDevice device;
  const std::string path = device.Path("/frame.raw");
  Samples mosaic = RandomSamples(6, 4, 1023);
  const _VDBayerImage record = RecordOf(mosaic);
  EXPECT_FALSE(vdLoadBayerImage(path.c_str(), 6, 4, 1));
  EXPECT_EQ(vdSaveBayerImage("/dev/full", &record), 1);
  ASSERT_EQ(vdSaveBayerImage(path.c_str(), &record), 0);
  EXPECT_EQ(device.Read("/frame.raw").size(), 48u);

  _VDBayerImage* loaded = vdLoadBayerImage(path.c_str(), 6, 4, 3);
  EXPECT_EQ(Samples(MosaicOf(loaded)), mosaic);
  vdReleaseBayerImage(&loaded);
  EXPECT_FALSE(loaded);
  // As bytes, 7 x 7 needs 49 of the 48 in the file. Type 2 is refused although the size is
  // unchanged.
  EXPECT_FALSE(vdLoadBayerImage(path.c_str(), 7, 7, 0));
  EXPECT_FALSE(vdLoadBayerImage(path.c_str(), 6, 4, 2));
}

TEST(BayerLevels, AreRobustQuadSums) {
  // Sides of 16 k + 1 end in half a quad.
  for (const auto& [sample, black] : {std::pair{0, 1}, {1023, 4093}, {65535, 4094}}) {
    const Levels levels = vdGetBayerMinAndMax(Samples(33, 17, uint16_t(sample)));
    EXPECT_EQ(std::pair(levels.black, levels.white), std::pair(black, black + 1));
  }
  // Of 2500 quads, two dark and two bright ones are below the 0.1 % that counts.
  auto bytes = TestPlane::Generate(800, 800, [](int x, int y) {
    // Quads lie 16 samples apart, 50 x 50 of them, so the strip holds dark ones at x = 0 and 16
    // and bright ones at 32 and 48. The limit is 2.5 quads, which two do not reach. That leaves 4
    // * 50 + 1 = 201 and 4 * 200 + 2 = 802.
    return y < 2 && x < 64 ? (x < 32 ? 0 : 255) : y < 400 ? 50 : 200;
  });
  const _VDBayerImage record{800, 800, 0, bytes.data()};
  int min = 0, max = 0;
  vdGetBayerMinAndMax(&record, &min, &max);
  EXPECT_EQ(std::pair(min, max), std::pair(201, 802));
}

TEST(SmallLuma, StretchesBlockSums) {
  Samples words = RandomSamples(1202, 9, 255);
  TestPlane bytes = TestPlane::Generate(1202, 9, [&](int x, int y) { return words.At(x, y); });
  for (const _VDBayerImage& source : {RecordOf(words), _VDBayerImage{1202, 9, 0, bytes.data()}}) {
    for (const int side : {2, 4}) {
      // Row 0 is not asked for, and the last row has no source.
      TestPlane small(1200 / side, 8 / side + 1, 7);
      const auto expected = TestPlane::Generate(small.width(), small.height(), [&](int x, int y) {
        if (y == 0 || y == 8 / side) return 7;
        // Four times the mean has the scale of a quad sum for either block side. A mean of 150
        // gives (600 - 400) * 255 / 256 = 199 from words; bytes add 2 to the sum first and give
        // 201.
        const double quad = 4 * Mean(bytes.view().Crop({side * x, side * y, side, side}));
        return std::clamp(int((quad + (source.type == 0 ? 2 : 0) - 400) * 255 / 256), 0, 255);
      });
      EXPECT_EQ(vdBayerToSmallY(&source, Record(small), 1, 99, 400, 656), 0);
      EXPECT_EQ(small, expected);
    }
    EXPECT_EQ(vdBayerToSmallY(&source, Record(TestPlane(240, 1)), 0, 0, 0, 1), 1);
  }
  // Equal levels leave no range to stretch: sums of 36 and 40 give 0, and only 44, above the
  // level, gives 255.
  TestPlane threshold(3, 1);
  const auto steps = Samples::Generate(6, 2, [](int x, int) { return 9 + x / 2; });
  EXPECT_TRUE(vdBayerToSmallY(steps, threshold, {40, 40}));
  EXPECT_EQ(threshold, TestPlane::FromRows({{0, 0, 255}}));
}

TEST(SmallLuma, BurstsShareTheReferenceLevels) {
  // The reference has quad sums of 400 and 2000, hence levels 401 and 2002. Gray, at 1200, becomes
  // 799 * 255 / 1601 = 127; by its own levels it would be 0.
  Samples gray(34, 18, 300);
  Samples reference = Samples::Generate(34, 18, [](int x, int) { return x < 16 ? 100 : 500; });
  _VDBayerImage records[] = {RecordOf(gray), RecordOf(reference)};
  _VDBayerImage* frames[] = {&records[0], &records[1]};
  // Each round fails a later allocation until none is struck. The result must be null exactly when
  // a fault struck.
  for (int nth = 0;; ++nth) {
    const ScopedFault fault(Fault::kAllocation, nth);
    _VDGrayImage** images = vdGetSmallYImagesFromBayer(frames, 2, 1);
    ASSERT_EQ(images == nullptr, fault.struck());
    if (!images) continue;
    const auto small = Take(images, 2);
    EXPECT_EQ(small[0], TestPlane(8, 4, 127));
    EXPECT_EQ(std::pair(+small[1].At(3, 3), +small[1].At(4, 3)), std::pair(0, 254));
    break;
  }
  EXPECT_FALSE(vdGetSmallYImagesFromBayer(frames, 2, 2));
}

TEST(SmallLuma, ColourFramesGiveTheirGreen) {
  // Black pixels leave no bin below the black level.
  auto rgb = Samples::Generate(3 * 18, 8,
                               [](int x, int y) { return x % 3 == 1 ? 32 * (x / 3) + y : 5000; });
  // The size fields stay 0 because the call passes 18 x 8. Red and blue at 5000 would show if they
  // leaked into the result.
  _VDRGBImage record{0, 0, 0, VD_RGB_48, rgb.data()};
  _VDRGBImage* frames[] = {&record};
  EXPECT_EQ(Take(VDGetSmallYImagesFromRGB16bits(frames, 1, 0, 18, 8), 1).at(0),
            TestPlane::FromRows({{0, 63, 127, 191}, {1, 65, 129, 193}}));
}

TEST(Demosaic, FlatColoursSurviveTheRoundTrip) {
  constexpr int kColour[] = {100, 500, 900};
  const auto flat = [&](int width, int height) {
    return Samples::Generate(width, height, [&](int x, int y) { return kColour[ChannelAt(x, y)]; });
  };
  for (const auto& [width, height] : {std::pair{4, 3}, {10, 7}, {12, 8}}) {
    const Samples rgb = Demosaic(flat(width, height));
    EXPECT_EQ(rgb,
              Samples::Generate(3 * width, height, [&](int x, int) { return kColour[x % 3]; }));
    for (const int side : {1, 31}) {
      Samples mosaic(side, side);
      vdResampleRGB48ToBayer(rgb, mosaic);
      EXPECT_EQ(mosaic, flat(side, side));
    }
  }
}

TEST(Demosaic, DampsCurvatureThatTheGuidedColourDoesNotShare) {
  Samples mosaic(12, 9, 300);  // around the red site (5, 4)
  mosaic.At(4, 4) = 250, mosaic.At(6, 4) = 350;
  mosaic.At(3, 4) = mosaic.At(5, 4) = mosaic.At(7, 4) = 500;
  // The vertical greens are both 300, and red curves by 2 * 500 - 340 - 600 = 60. A full quarter
  // of that would give 315; 307 keeps half of the correction.
  mosaic.At(5, 2) = 340, mosaic.At(5, 6) = 600;
  EXPECT_EQ(Demosaic(mosaic).At(3 * 5 + 1, 4), 307);

  // Columns of one colour each make the interpolated greens 400 and 560 beside the green site 6.
  const auto columns = Samples::Generate(12, 9, [](int x, int y) {
    return ChannelAt(x, y) == 0 ? (x < 6 ? 200 : 220) : x < 6 ? 400 : x > 6 ? 560 : 500;
  });
  // The reds beside the site average 210, and its green exceeds the mean of 400 and 560 by 20.
  // Adding all of that would give 230; damping lets in only 2.
  EXPECT_EQ(Demosaic(columns).At(3 * 6, 4), 212);
}

TEST(Demosaic, RestoresAGrayPhotographWithLittleFalseColour) {
  const Picture portrait = Portrait();
  const ConstPlane scene = LumaOf(portrait).Crop({128, 128, 256, 256});
  const Samples rgb =
      Demosaic(Samples::Generate(256, 256, [&](int x, int y) { return 4 * scene.At(x, y); }));
  // The scene is gray, so each channel must match it; false colour would lower the score of at
  // least one.
  for (const int channel : {0, 1, 2}) {
    const auto plane =
        TestPlane::Generate(256, 256, [&](int x, int y) { return rgb.At(3 * x + channel, y) / 4; });
    EXPECT_GT(Psnr(plane, scene), 35) << channel;
  }
}

// Faint noise brings ties between directions; strong noise brings damping and clamping.
TEST(Demosaic, GivesTheSameSamplesOnEveryMachine) {
  const auto checksum = [](int high) {
    const Samples rgb = Demosaic(RandomSamples(40, 21, high));
    return Checksum({reinterpret_cast<const uint8_t*>(rgb.data()), 6 * 40, 21});
  };
  // Exact sums pin the arithmetic bit for bit. They also depend on the fixed seed in RandomSamples
  // and on the 40 x 21 size.
  EXPECT_EQ(checksum(40), 4190546674u);
  EXPECT_EQ(checksum(1023), 1167312415u);
}

TEST(Demosaic, ClampsWildSamplesAndReportsFailure) {
  const Samples wild = RandomSamples(16, 12, 65535);
  Samples rgb = Demosaic(wild);
  EXPECT_LE(*std::max_element(rgb.data(), rgb.data() + 48 * 12), 1023);

  const Samples before = rgb;
  // The input is 15 wide and the output 16 pixels. Neither this refusal nor the failed allocation
  // may touch the output, which the last comparison checks.
  EXPECT_EQ(vdInterpolateBayerImage(wild.view().Crop({0, 0, 15, 12}), rgb), 1);
  const ScopedFault fault(Fault::kAllocation, 0);
  EXPECT_EQ(vdInterpolateBayerImage(wild, rgb), 1);
  EXPECT_EQ(rgb, before);
}

TEST(Demosaic, SavesItsResult) {
  const ScratchDevice device;
  const auto rgb = Samples::FromRows({{1, 2, 3}, {4, 5, 0x106}});
  EXPECT_EQ(saveRGB(device.Path("/a.rgb").c_str(), rgb), 0);
  // Width 1 and height 2 come first as 4-byte little-endian integers, then six 2-byte samples: 8 +
  // 12 = 20. The explicit length keeps the string from ending at its first zero byte.
  EXPECT_EQ(device.Read("/a.rgb"), std::string("\1\0\0\0\2\0\0\0\1\0\2\0\3\0\4\0\5\0\6\1", 20));
  EXPECT_EQ(saveRGB(device.Path("/no/a.rgb").c_str(), rgb), EOF);
}

TEST(BayerSharpen, MovesSamplesAwayFromTheirOwnColoursMean) {
  const Samples in = RandomSamples(23, 11, 1023);
  Samples mosaic = in;
  ASSERT_TRUE(vdSharpenBayer16(mosaic, 0.5f));
  // Neighbours two steps away share the site's colour. At strength 0.5 a sample of 600 with a
  // neighbour sum of 2000 becomes (7200 - 2000) / 8 = 650. The sums use the untouched input, so
  // the filter must not feed on samples it has already changed. A border of two samples stays as
  // it was.
  EXPECT_EQ(mosaic, Samples::Generate(23, 11, [&](int x, int y) -> int {
              if (x < 2 || y < 2 || x > 20 || y > 8) return in.At(x, y);
              const int sum = in.At(x - 2, y) + in.At(x + 2, y) + in.At(x, y - 2) + in.At(x, y + 2);
              return std::clamp((12 * in.At(x, y) - sum) / 8, 0, 1023);
            }));

  // Only (2, 2) of a 5 x 5 image lies inside the border. Rounding must not shift it at strengths
  // from 0 to 2.9.
  for (int tenths = 0; tenths < 30; ++tenths) {
    Samples flat(5, 5, 777);
    ASSERT_TRUE(vdSharpenBayer16(flat, 0.1f * float(tenths)));
    EXPECT_EQ(flat.At(2, 2), 777);
  }
  const ScopedFault fault(Fault::kAllocation, 0);
  EXPECT_FALSE(vdSharpenBayer16(mosaic, 1));
}

TEST(Remosaic, SamplesEachColourWhereItsSiteFalls) {
  const auto rgb = Samples::Generate(
      3 * 16, 9, [](int x, int y) { return 8 * (x / 3) + 40 * y + 200 * (x % 3); });
  Samples mosaic(15, 8);  // steps of 3/4 and 1/2
  vdResampleRGB48ToBayer(rgb, mosaic);
  // Site (4, 2) expects 360, the green of source pixel (5, 3): 8 * 5 + 40 * 3 + 200. The ramp is
  // linear, so positions between pixels have exact values too.
  EXPECT_EQ(mosaic, Samples::Generate(15, 8, [](int x, int y) {
              return 96 + 6 * x + 20 * y + 200 * ChannelAt(x, y);
            }));
}

}  // namespace
}  // namespace vxcam::superphoto
