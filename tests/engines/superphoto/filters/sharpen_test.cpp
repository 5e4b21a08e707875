/*
 * Compares the sharpening and detail boost filters with a plain model of their arithmetic, sample
 * by sample. Bench blurs a scene across, takes the weighted sum down each column and turns sample
 * and sum into the expected level through a Rule; the filter then has to produce the same image,
 * on every shape that ForEachShape supplies. Most rules build on Plain, which works in fixed
 * point, or Gained, which works on a float gain. The remaining tests pin literal results, feed
 * extreme settings, check 16-bit colour and make allocations fail.
 */
#include <cmath>
#include <functional>

#include "tests/engines/superphoto/filters/reference.h"
#include "tests/support/fault_injection.h"

namespace vxcam::test {
namespace {

constexpr float kAmount = 2.3f;
constexpr float kThreshold = 10;  // fine details reach 7 levels and medium ones 15

// The result for a sample, given the weighted sum of its blur.
using Rule = std::function<int(int sample, int64_t sum, int x, int y)>;

// The amount becomes a multiple of 1/256, and the sum carries another factor of 1024, hence the
// shift by 18. With 2.3 the factor is 588: a flat 100 gives (844 * 100 >> 8) - (588 * 102400 >>
// 18) = 329 - 229 = 100. Both terms are cut separately, so merging the shifts could change a
// result by one level.
int Plain(int sample, int64_t sum, float amount = kAmount, int top = 255) {
  const int q8 = int(amount * 256);
  return Level(((256 + q8) * sample >> 8) - (q8 * sum >> 18), top);
}

// Works on the distance between sample and blur, and weakens the amount for small distances.
// Unmasked, a sample of 110 over a blur of 100 has 10 levels of detail, at most 14, so the gain is
// int(10 * 2.3 * 0.8) = 18 and the result 128.
int Gained(int sample, int64_t sum, bool masked, float cap,
           const std::function<int(int)>& limit = std::identity(), float amount = kAmount,
           int top = 255) {
  // Detail is kept in quarter levels: the sum is 1024 times a level, so a shift by 8 leaves 4
  // times a level. Without a mask the limits of 7 and 15 levels double to 14 and 30.
  const int detail = 4 * sample - int(sum >> 8), scale = masked ? 1 : 2;
  const float levels = std::abs(detail) * 0.25f;
  const float factor = levels <= 7 * scale    ? (masked ? 0.7692308f : 0.8f)
                       : levels <= 15 * scale ? (masked ? 0.86956525f : 0.9090909f)
                                              : 1;
  // The order matters: cap as a float, cut to an integer, then limit. The sign returns only
  // afterwards, so that brightening and darkening are cut alike.
  const int gain = limit(int(std::min(levels * (amount * factor), cap)));
  return Level(sample + (detail < 0 ? -gain : gain), top);
}

// Here detail is measured in whole levels, and the reduced amount goes through Plain's fixed
// point: up to 7 levels use a factor of 147, up to 15 use 294, and larger ones 588.
int ByThreshold(int sample, int64_t sum, int, int) {
  const int detail = std::abs(sample - int(sum >> 10));
  return Plain(sample, sum, detail <= 7 ? kAmount / 4 : detail <= 15 ? kAmount / 2 : kAmount);
}

// Runs the filters of one test on one scene.
struct Bench {
  // The outer plain_rows rows at the top and bottom follow Plain instead of the rule. A value of
  // the full height makes the whole image plain, so the rule is not called and may be empty; 0
  // applies the rule to every row.
  void Expect(const Weights& across, const Weights& down, int plain_rows, const Rule& rule,
              const std::function<void(Image& image, Image& blurred)>& filter) const {
    Image image = source, blurred = Blurred(source, across, kAcross);
    const Image expected = source.Map([&](int x, int y) {
      const int64_t sum = SumAt(blurred, down, kDown, x, y);
      const bool plain = y < plain_rows || y >= source.height() - plain_rows;
      return plain ? Plain(source.At(x, y), sum) : rule(source.At(x, y), sum, x, y);
    });
    filter(image, blurred);
    EXPECT_TRUE(Same(image, expected)) << "weights from " << down[0];
  }

  // Both the entry point, which has to make the horizontal pass, and its second half.
  template <typename Whole, typename Half>
  void ExpectPair(const Weights& across, const Weights& down, int plain_rows, const Rule& rule,
                  Whole whole, int code, Half half) const {
    // The reference blur is ignored here: the entry point gets an untouched image and a scratch
    // filled with kUnwritten, so its own horizontal pass must supply the blur.
    Expect(across, down, plain_rows, rule, [&](Image& image, Image&) {
      whole(image, source.Blank(), code, kAmount, kThreshold, threads);
    });
    // The second half takes the blur first and the image to sharpen second, and starts from the
    // reference blur, so a failure here alone points at the vertical pass.
    Expect(across, down, plain_rows, rule, [&](Image& image, Image& blurred) {
      half(blurred, image, kAmount, kThreshold, threads);
    });
  }

  Image source;
  int threads;
};

TEST(Sharpen, WithoutAMask) {
  ForEachShape([](int width, int height, int threads) {
    const Bench bench{Scene(width, height), threads};
    // This code blurs across with one set of weights and down with a slightly different one, the
    // only such pair in these tests.
    bench.ExpectPair(kCode3, kCode3b, height, {}, vdSharpen, 3, GaussNegaVertical3b);
    bench.ExpectPair(kCode4, kCode4, height, {}, vdSharpen, 6, GaussNegaVertical4);
    bench.ExpectPair(kCode5, kCode5, height, {}, vdSharpen, 5, GaussNegaVertical5);
    bench.ExpectPair(kCode7b, kCode7b, height, {}, vdSharpen, 7, GaussNegaVertical7b);

    const auto whole = vdSharpenWithThreshold;
    const Rule by_table = [](int sample, int64_t sum, int, int) {
      return Gained(sample, sum, false, 255);
    };
    bench.ExpectPair(kCode3, kCode3, 1, ByThreshold, whole, 3, GaussNegaVertical3WithThreshold);
    bench.ExpectPair(kCode5, kCode5, 2, ByThreshold, whole, 5, GaussNegaVertical5WithThreshold);
    // The cap of 255 cannot cut into a visible result, since a gain that large saturates the level
    // anyway.
    bench.ExpectPair(kCode4, kCode4, 2, by_table, whole, 4, GaussNegaVertical4WithLut);
    // Only the vertical half is run, because code 7 of vdSharpenWithThreshold is the detail boost
    // checked further down.
    bench.Expect(kCode7b, kCode7b, 3, ByThreshold, [&](Image& image, Image& blurred) {
      GaussNegaVertical7bWithThreshold(blurred, image, kAmount, kThreshold, threads);
    });
  });
}

// Softens or caps a gain by integer division. A gain of 35 becomes 12 in mode 1, 17 in mode 2, 9
// in mode 3, where int(2 * 2.3 + 5) is the ceiling, and 25 in any other mode.
int LimitOfMode(int mode, int gain) {
  if (mode == 1) return gain > 10 ? 10 + (gain - 10) / 10 : gain;
  if (mode == 2) return gain > 15 ? 15 + (gain - 15) / 10 : gain;
  if (mode == 3) return std::min(gain, int(2 * kAmount + 5));
  return gain > 15 ? 15 + (gain - 15) / 2 : gain;
}

TEST(Sharpen, ThroughAMask) {
  ForEachShape([](int width, int height, int threads) {
    const Bench bench{Scene(width, height), threads};
    // The mask has its own size, 15 x 14 for a 53 x 41 scene, so the filters have to scale
    // positions to find a weight.
    const Image mask = RandomPlane(width / 4 + 2, height / 3 + 1, 2, 0, 17);
    // The rule holds the mask by reference and must not outlive it; the other values are copied.
    const auto masked = [&](int full, float cap, std::function<int(int)> limit) -> Rule {
      return [=, &mask](int sample, int64_t sum, int x, int y) {
        // The ratio is formed first and the product truncated, so column 52 of 53 reads column 14
        // of a mask 15 wide. Weights above full count as full, or the blend below would get a
        // negative share.
        const int weight = std::min<int>(full, mask.At(int(x * (float(mask.width()) / width)),
                                                       int(y * (float(mask.height()) / height))));
        // A full weight keeps the sample and 0 takes the sharpened value. With full 8, weight 2,
        // sample 100 and sharpened 120 the result is (200 + 720) / 8 = 115.
        return (weight * sample + (full - weight) * Gained(sample, sum, true, cap, limit)) / full;
      };
    };
    const auto of_mode = [](int mode) { return std::bind_front(LimitOfMode, mode); };
    const auto whole = [&](int mode) {
      return [&, mode](Image& image, const Image& scratch, int code, float amount, float threshold,
                       int n) {
        vdSharpenWithMask(image, scratch, code, amount, threshold, mask, mode, n);
      };
    };
    // The optional mode pack lets one adapter serve passes with and without a mode argument.
    const auto half = [&](auto pass, auto... mode) {
      return [=, &mask](Image& blurred, Image& image, float amount, float threshold, int n) {
        pass(blurred, image, amount, threshold, mask, mode..., n);
      };
    };
    // Mode 1 goes in, yet the gain follows the rule for other modes: with this code the mode has
    // no say. The single plain row at the top and bottom ignores the mask as well.
    bench.ExpectPair(kCode3, kCode3, 1, masked(8, 45, of_mode(0)), whole(1), 3,
                     half(GaussNegaVertical3WithMask));
    bench.ExpectPair(kCode4, kCode4, 0, masked(16, 60, of_mode(0)), whole(1), 5,
                     half(GaussNegaVertical4WithMask, 2));
    // The vertical pass numbers its modes differently from the entry point: its mode 1 stops the
    // gain at 3, while its mode 2 above matches what the entry point gives for mode 1.
    bench.Expect(kCode4, kCode4, 0, masked(16, 60, [](int gain) { return std::min(gain, 3); }),
                 [&](Image& image, Image& blurred) {
                   GaussNegaVertical4WithMask(blurred, image, kAmount, kThreshold, mask, 1,
                                              threads);
                 });
    // Mode 9 stands for values without a rule of their own, which fall back to halving the excess
    // over 15.
    for (const int mode : {1, 2, 3, 9}) {
      const Rule rule = masked(16, 60, of_mode(mode));
      bench.ExpectPair(kCode6, kCode6, 0, rule, whole(mode), 6,
                       half(GaussNegaVertical6WithMask, mode));
      bench.ExpectPair(kCode7, kCode7, 0, rule, whole(mode), 7,
                       half(GaussNegaVertical7WithMask, mode));
    }
  });
}

// The numbers agree with the kCode4 weights. The column left of the step blurs to about 112, so
// detail is 12 levels and the gain 24, softened to 15 + 9 / 2 = 19: 100 drops to 81 and 140 rises
// to 159. A weight of 8 out of 16 goes halfway, (100 + 81) / 2 = 90, and a missing mask acts like
// weight 0.
TEST(Sharpen, StepEdgeUnderEachMaskWeight) {
  const auto around_the_step = [](const _VDGrayImage* mask) {
    Image image = TestPlane::Generate(16, 8, [](int x, int) { return x < 8 ? 100 : 140; });
    vdSharpenWithMask(image, image.Blank(), 4, 2, 4, mask, 0, 1);
    return std::vector<int>(&image.At(5, 4), &image.At(11, 4));
  };
  EXPECT_EQ(around_the_step(Image(4, 2, 0)), (std::vector{100, 97, 81, 159, 143, 140}));
  EXPECT_EQ(around_the_step(nullptr), (std::vector{100, 97, 81, 159, 143, 140}));
  EXPECT_EQ(around_the_step(Image(4, 2, 8)), (std::vector{100, 98, 90, 149, 141, 140}));
  EXPECT_EQ(around_the_step(Image(4, 2, 16)), (std::vector{100, 100, 100, 140, 140, 140}));
}

// Mostly for the sanitizers.
TEST(Sharpen, WildSettingsLeaveAFlatAreaFlat) {
  // Row 5 is probed below; the stripes start 7 rows further down, out of reach of a kernel that
  // looks 3 rows away.
  const Image source =
      TestPlane::Generate(40, 24, [](int x, int y) { return y < 12 ? 255 : x % 2 * 255; });
  // Converting NaN, an infinity or 3e9 straight to int is undefined behaviour, so the filters must
  // bound these settings first.
  for (const float wild : {NAN, INFINITY, -INFINITY, 3e9f, -40.0f}) {
    for (const int code : {3, 4, 6, 7}) {
      // The first three are sharpened in place. The last is a separate output that starts as
      // kUnwritten, so finding 255 there proves it was written.
      Image images[] = {source, source, source, source.Blank()};
      const Image scratch = source.Blank();
      vdSharpenWithMask(images[0], scratch, code, wild, wild, nullptr, 3, 1);
      vdSharpen(images[1], scratch, code + 1, wild, wild, 1);
      vdSharpenWithThreshold(images[2], scratch, code - 1, wild, wild, 1);
      VDFastImageSharpen(Image(source), images[3], nullptr, nullptr, wild, 0, 0, 1);
      for (const Image& image : images) EXPECT_EQ(image.At(20, 5), 255) << wild << " " << code;
    }
  }
}

TEST(Sharpen, DeepColour) {
  using Deep = ImageOf<uint16_t>;
  // The width is in pixels, a third of the samples, and the record points at the image's own data.
  const auto record = [](Deep& image, int format = VD_RGB_48) {
    return _VDRGBImage{image.width() / 3, image.height(), 0, format, image.data()};
  };
  ForEachShape([&](int width, int height, int threads) {
    const Deep source = Scene<uint16_t>(3 * width, height, 0, 1023);
    const Deep across = Blurred(source, kCode4, kAcross, 512, 3);
    // The factor is 15 * 256 = 3840 and a sum reaches 1024 * 1023, so the product can be
    // 4022599680, beyond a signed 32-bit int.
    constexpr float kStrong = 15;  // overflows a 32-bit product
    const Deep expected = source.Map([&](int x, int y) {
      const int64_t sum = SumAt(across, kCode4, kDown, x, y);
      if (y < 2 || y >= height - 2) return Plain(source.At(x, y), sum, kStrong, 1023);
      return Gained(source.At(x, y), sum, false, 1023, std::identity(), kStrong, 1023);
    });
    Deep image = source, scratch = source.Blank();
    _VDRGBImage in = record(image), other = record(image, VD_RGB_24), out = record(scratch);
    // A record with the wrong format has to be left alone. Both records share one image, so if
    // this call sharpened it, the next would sharpen it again and the comparison would fail.
    vdSharpenRGB16(&other, &out, kStrong, kThreshold, threads);
    vdSharpenRGB16(&in, &out, kStrong, kThreshold, threads);
    EXPECT_TRUE(Same(image, expected));

    // The entry point worked in place, so the source is restored before the two halves run.
    CopyPlane(source.view(), image.view());
    GaussFilterHorizontalRGB4(&in, &out, threads);
    GaussNegaVerticalRGB4(&out, &in, kStrong, kThreshold, threads);
    EXPECT_TRUE(Same(image, expected));

    // Samples above the 1023 ceiling have no exact expectation; the output just has to stay within
    // it.
    CopyPlane(Scene<uint16_t>(3 * width, height, 0, 65535).view(), image.view());
    vdSharpenRGB16(&in, &out, kStrong, kThreshold, threads);
    EXPECT_LE(std::ranges::max(image.RowValues(height / 2)), 1023);
  });
}

TEST(Sharpen, WideGaussian) {
  // These weights sum to 1000000 and are divided out in floating point. The scratch image is
  // checked too, so the truncated horizontal pass is part of what the filter must deliver.
  const Weights millionths{70159, 131075, 190713, 216106, 190713, 131075, 70159};
  ForEachShape([&](int width, int height, int) {
    const Image source = Scene(width, height), scratch = source.Blank();
    Image image = source;
    vdGaussNega7Double(image, scratch);
    EXPECT_TRUE(Same(scratch, source.Map([&](int x, int y) {
      return SumAt(source, millionths, kAcross, x, y) / 1e6;
    })));
    EXPECT_TRUE(Same(image, source.Map([&](int x, int y) {
      return Level(2 * source.At(x, y) - SumAt(scratch, millionths, kDown, x, y) / 1e6);
    })));
  });
}

// Uses the library's own box filters, so the boost test checks how the steps combine rather than
// the box blur itself.
Image BoxBlurred(const Image& image, int size) {
  const Image down = image.Blank(), result = image.Blank();
  vdBoxFilterVertical(image, down, size, 1);
  vdBoxFilterHorizontal(down, result, size, 1);
  return result;
}

// Both routes return 0 on success and 1 when memory runs out.
int BoostDetail(bool box, Image& image, const Image& scratch, int threads) {
  return box ? vdDetailBoostBox(image, scratch, 9, kAmount, 0, threads)
             : vdSharpenWithThreshold(image, scratch, 7, kAmount, 0, threads);
}

TEST(DetailBoost, WeighsDetailByItsSurroundings) {
  ForEachShape([](int width, int height, int threads) {
    const Image source = Scene(width, height);
    for (const bool box : {false, true}) {
      const Image blur = box ? BoxBlurred(source, 9) : BlurredBothWays(source, kCode7b);
      const Image detail = source.Map([&](int x, int y) {
        // Detail is stored around 128 and limited to 20 levels either way.
        return std::clamp(128 + source.At(x, y) - blur.At(x, y), 108, 148);
      });
      const Image smooth = box ? BoxBlurred(detail, 7) : BlurredBothWays(detail, kCode4);
      Image image = source;
      EXPECT_EQ(BoostDetail(box, image, source.Blank(), threads), 0);
      EXPECT_TRUE(Same(image, source.Map([&](int x, int y) {
        const int levels = detail.At(x, y) - 128, around = std::abs(smooth.At(x, y) - 128);
        // Weights run from 2 in calm surroundings to 15. At 15 the box route applies the full
        // amount and the other 0.6 of it. For 10 levels at weight 10 that adds 15.3 or 9.2, so 100
        // becomes 115 or 109. Since Level truncates, regrouping the float products could shift a
        // result.
        const int weight = around <= 12 ? around + 2 : 15;
        return Level(source.At(x, y) + (box ? levels * (kAmount * 0.06666667f) * weight
                                            : levels * weight * (kAmount * 0.04f)));
      })));
    }
  });
}

TEST(DetailBoost, StepsRunOnTheirOwn) {
  Image image(3, 3, 100), detail(3, 3, 70);
  // The detail plane comes in holding the blur: 128 + 100 - 70 = 158 is limited to 148. Rows start
  // at 1, so row 0 keeps its 70, and the end of 9 is cut to the image.
  vdDetailDifference(image, detail, 1, 9);
  EXPECT_TRUE(Same(detail, image.Map([](int, int y) { return y == 0 ? 70 : 148; })));
  // 20 levels of detail with surroundings 12 away from 128 get weight 14, so the gain is 20 * 14 *
  // 1.5 / 15 = 28.
  vdDetailBoost(image, Image(3, 3, 148), Image(3, 3, 140), 1.5f, 2);
  EXPECT_TRUE(Same(image, Image(3, 3, 128)));
}

TEST(DetailBoost, ReportsMissingMemory) {
  const Image source = Scene(9, 9), scratch = source.Blank();
  Image image = source;
  for (const bool box : {false, true}) {
    for (const int nth : {0, 1}) {
      const ScopedFault fault(Fault::kAllocation, nth);
      EXPECT_EQ(BoostDetail(box, image, scratch, 1), 1);
    }
  }
  // Checked after all four failures, since a failed call must leave the image as it was.
  EXPECT_TRUE(Same(image, source));
}

}  // namespace
}  // namespace vxcam::test
