/*
 * Compares the fast sharpener with a model that has two sets of rules, one for the interior and
 * one for the border. Both subtract a five-tap blur from the pixel, amplify the difference, halve
 * what exceeds a limit and mix the result with the source by the mask. They differ in the order of
 * the blur passes, in rounding and in how they find the mask pixel, so neither formula can stand
 * in for the other.
 */
#include "tests/engines/superphoto/filters/reference.h"

namespace vxcam::test {
namespace {

const Weights kTaps{15, 30, 38, 30, 15};

struct Reference {
  bool IsInterior(int x, int y) const {
    // A width below 16 leaves no interior: 8 gives an upper bound of 2, while 16 gives columns 2
    // to 9.
    return x >= 2 && x < source.width() / 8 * 8 - 6 && y >= 2 && y < source.height() - 2;
  }

  int Interior(int x, int y) const {
    // The taps add up to 128, so a shift by 5 leaves four times the mean, matching 4 * source.
    const int detail = 4 * source.At(x, y) - int(SumAt(down, kTaps, kAcross, x, y) >> 5);
    const int gain = detail * eighths >> 3;
    const int step = int(256 * (float(mask.width() - 1) / (source.width() - 1)));
    return Mixed(x, y, mask.Near(x * step >> 8, y * step >> 8),
                 (4 * source.At(x, y) + (std::clamp(gain, -30, 30) >> 1) + (gain >> 1)) >> 2);
  }

  int Border(int x, int y) const {
    const int last = source.height() - 1;
    // The top two rows read only rows 0 and 1, and the bottom two only each other. For y = 1 the
    // five taps fall on rows 0, 0, 1, 1, 1.
    const int top = y >= 2 && y >= last - 1 ? std::max(last - 1, 2) : 0, bottom = y < 2 ? 1 : last;
    int sum = 0;
    for (int k = 0; k < 5; ++k)
      sum += kTaps[k] * across.Near(x, std::clamp(y + k - 2, top, bottom));
    // The conversion cuts toward zero, whereas the interior's shift rounds negative gains down.
    const int gain = int((4 * source.At(x, y) - (sum >> 5)) * eighths * 0.125);
    const int change = int(gain * 0.5 + std::clamp(gain * 0.5, -15.0, 15.0));
    return Mixed(x, y,
                 mask.At(int(x * (float(mask.width()) / source.width())),
                         int(y * (float(mask.height()) / source.height()))),
                 int(source.At(x, y) + change * 0.25));
  }

  // A weight of 16 keeps the source and 0 takes the sharpened value in full.
  int Mixed(int x, int y, int weight, int sharpened) const {
    return (weight * source.At(x, y) + (16 - weight) * Level(sharpened)) >> 4;
  }

  Image source;
  Image mask;
  int eighths;
  // Members are initialised in order of declaration, so source must stay above the two images
  // computed from it.
  Image down = source.Map([this](int x, int y) { return SumAt(source, kTaps, kDown, x, y) >> 7; });
  Image across =
      source.Map([this](int x, int y) { return (SumAt(source, kTaps, kAcross, x, y) + 64) >> 7; });
};

TEST(FastSharpen, InteriorAndBorderFollowTheirOwnRules) {
  ForEachShape([](int width, int height, int threads) {
    for (const int eighths : {11, 120, 9000}) {
      // The mask is too low for the interior, which scales both axes by the width.
      const Reference reference{Scene(width, height), RandomPlane(width / 2 + 1, 5, 3, 0, 16),
                                eighths};
      Image source = reference.source, result = source.Blank();
      // The extra 0.1 must be dropped when the amount is cut to eighths: 1.475 * 8 = 11.8 counts
      // as 11.
      VDFastImageSharpen(source, result, nullptr, reference.mask, eighths / 8.0f + 0.1f, 0, 0,
                         threads);
      EXPECT_TRUE(Same(result, source.Map([&](int x, int y) {
        return reference.IsInterior(x, y) ? reference.Interior(x, y) : reference.Border(x, y);
      })));
      // The sharpener also writes its border pixels back into the source, which is why it is given
      // a copy.
      EXPECT_TRUE(Same(source, source.Map([&](int x, int y) {
        return (reference.IsInterior(x, y) ? reference.source : result).At(x, y);
      })));
    }
  });
}

TEST(FastSharpen, SinglePixels) {
  const _VDGrayImage without_data{4, 4, nullptr};
  const struct {
    int y, value;
    float amount;
    int expected;
  } cases[] = {{4, 100, 1, 113}, {4, 100, 2, 122}, {4, 60, 1, 47},
               {0, 100, 1, 111}, {0, 60, 1, 48},   {4, 100, 0.1f, 100}};
  // In the first case the detail is 400 - 325 = 75, and (400 + 15 + 37) >> 2 = 113. A mask without
  // data counts as weight 0, and an amount of 0.1 comes to no eighths at all.
  for (const auto& [y, value, amount, expected] : cases) {
    Image source(20, 9, 80), result = source.Blank();
    source.At(6, y) = uint8_t(value);
    VDFastImageSharpen(source, result, nullptr, &without_data, amount, 0, 0, 1);
    EXPECT_EQ(result.At(6, y), expected);
  }
}

}  // namespace
}  // namespace vxcam::test
