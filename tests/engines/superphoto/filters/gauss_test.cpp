/*
 * Checks the Gaussian passes, the blurs built from them and the variants steered by a mask.
 * Expected images come from Blurred, which applies a list of weights along one axis; its rounding
 * argument matters, because some functions round and others pass 0 to cut the fraction off.
 * Two-pass blurs are modelled by feeding one pass into the next, so the intermediate rounding is
 * checked as well. The last test covers arguments that the filters must refuse.
 */
#include "tests/engines/superphoto/filters/reference.h"
#include "tests/support/fault_injection.h"

namespace vxcam::test {
namespace {

TEST(Gauss, PassesAreTheWeightedSums) {
  // The last entry wraps a function that takes a row range instead of a thread count, so that it
  // fits the same pointer type.
  const struct {
    decltype(&GaussFilterVertical3) pass;
    Weights weights;
    Axis axis;
  } cases[] = {{GaussFilterHorizontal3, kCode3, kAcross},
               {GaussFilterHorizontal4, kCode4, kAcross},
               {GaussFilterHorizontal5, kCode5, kAcross},
               {GaussFilterHorizontal6, kCode6, kAcross},
               {GaussFilterHorizontal7, kCode7, kAcross},
               {GaussFilterHorizontal7b, kCode7b, kAcross},
               {GaussFilterVertical3, kCode3, kDown},
               {GaussFilterVertical4, kCode4, kDown},
               {GaussFilterVertical7b, kCode7b, kDown},
               {[](auto* src, auto* dst, int) { vdGaussBlurHorizontal3b(src, dst, 0, 99); },
                kCode3b, kAcross}};
  ForEachShape([&](int width, int height, int threads) {
    // White makes the largest sums.
    for (const Image& source : {Scene(width, height), Image(width % 64, height, 255)}) {
      // A width that is a multiple of 64 makes the white image zero columns wide, so the passes
      // must cope with an empty picture too.
      for (const auto& [pass, weights, axis] : cases) {
        Image result = source.Blank();
        pass(source, result, threads);
        EXPECT_TRUE(Same(result, Blurred(source, weights, axis))) << weights[0];
      }
    }
  });
}

TEST(Gauss, WholeBlursChainTwoPasses) {
  ForEachShape([](int width, int height, int threads) {
    const Image source = Scene(width, height);
    Image scratch = source.Blank();
    // Code 7 selects the weights of kCode4, not those of kCode7.
    for (const int code : {3, 7}) {
      Image image = source;
      vdGaussBlur(image, scratch, code, threads);
      EXPECT_TRUE(Same(image, BlurredBothWays(source, code == 3 ? kCode3 : kCode4)));
    }
    // This blur cuts fractions off in both passes and leaves the horizontal pass in the scratch
    // image, which is checked as part of its result.
    Image image = source;
    vdGaussBlur7bInPlace(image, scratch);
    EXPECT_TRUE(Same(image, BlurredBothWays(source, kCode7b, 0)));
    EXPECT_TRUE(Same(scratch, Blurred(source, kCode7b, kAcross, 0)));

    // Pixels are three bytes wide, so the horizontal taps step by 3 to stay in one channel;
    // vertical neighbours already share it. The function takes the height before the width.
    const Weights binomial{256, 512, 256};
    const Image colour = Scene(3 * width, height);
    Image result = colour.Blank();
    vdGaussBlur3x3RGB24(colour.data(), result.data(), height, width);
    EXPECT_TRUE(Same(result, Blurred(Blurred(colour, binomial, kAcross, 512, 3), binomial, kDown)));
  });
}

TEST(Gauss, SeventeenTapsOnSignedWords) {
  // These add up to 1023, not to 1024 as the binomial weights above do.
  const Weights taps{39, 46, 52, 58, 64, 69, 72, 74, 75, 74, 72, 69, 64, 58, 52, 46, 39};
  ForEachShape([&](int width, int height, int threads) {
    const auto source = Scene<int32_t>(width, height, -2'000'000, 2'000'000);
    auto result = source.Blank();
    GaussFilterHorizontal17Int32(source, result, threads);
    EXPECT_TRUE(Same(result, Blurred(source, taps, kAcross)));
    GaussFilterVertical17Int32(source, result, threads);
    EXPECT_TRUE(Same(result, Blurred(source, taps, kDown)));
    // The single pass and the whole blur cut the fraction, while the two threaded filters above
    // round it.
    vdGaussBlurPass17Int32(source, result, 1);
    EXPECT_TRUE(Same(result, Blurred(source, taps, kDown, 0)));
    EXPECT_EQ(vdGaussBlur17Int32(source, result), 0);
    EXPECT_TRUE(Same(result, Blurred(Blurred(source, taps, kAcross, 0), taps, kDown, 0)));
  });

  const ImageOf<int32_t> source(4, 4, 255), result = source.Blank();
  // The fault is set only once both images exist, and lasts to the end of the scope. The blur must
  // then report 1 instead of 0.
  const ScopedFault fault(Fault::kAllocation, 0);
  EXPECT_EQ(vdGaussBlur17Int32(source, result), 1);
}

TEST(MaskedBlur, FollowsTheMapBlockByBlock) {
  ForEachShape([](int width, int height, int threads) {
    const Image source = Scene(width, height), across = Blurred(source, kCode5, kAcross);
    for (const int map_width : {std::max(width / 4, 1), (width + 1) / 2, width + 3}) {
      const Image map = RandomPlane(map_width, 9, 1, 0, 18);  // at times too low or too heavy
      const int side = std::max(width / map_width, 1);
      // Away from the edges, blocks are counted from pixel 2. With a side of 4, pixels 2 to 5 read
      // map column 0 and 6 to 9 column 1, whereas the outer two pixels at each end use plain
      // division.
      const auto anchored = [&](int i, int extent) {
        return i < 2 || i > extent - 3 ? i / side : 2 / side + (i - 2) / side;
      };
      Image result = source.Blank();
      GaussFilterHorizontal5WithMask(source, result, map, threads);
      EXPECT_TRUE(Same(result, source.Map([&](int x, int y) {
        // A map value of 0 skips the pixel and leaves the destination as it was; any other value
        // gives the full blur, since this pass does not blend.
        return map.Near(anchored(x, width), y / side) ? across.At(x, y) : kUnwritten;
      })));

      const Image blur = Blurred(across, kCode5, kDown);
      const Image expected = source.Map([&](int x, int y) {
        // The map counts in sixteenths, so 8 is an even mix and 16 to 18 all mean blur alone. Here
        // the rows are anchored and the columns are not, the reverse of the horizontal pass.
        const float weight = std::min(map.Near(x / side, anchored(y, height)) * 0.0625f, 1.0f);
        return (1 - weight) * source.At(x, y) + weight * blur.At(x, y);
      });
      Image image = source;
      vdGaussBlur5WithMask(image, result, map, threads);
      EXPECT_TRUE(Same(image, expected));
      // The vertical pass gets a complete horizontal blur here. The whole blur above must give the
      // same image, although the masked horizontal pass skips pixels that the vertical taps may
      // reach.
      image = source;
      GaussFilterVertical5WithMask(across, image, map, threads);
      EXPECT_TRUE(Same(image, expected));
    }
  });
}

TEST(MaskedBlur, BlendScalesTheDetailAndSetsTheOuterRowsAside) {
  ForEachShape([](int width, int height, int threads) {
    const Image before = Scene(width, height), source = Blurred(before, kCode7b, kAcross);
    const Image mask = RandomPlane(std::max(width / 2, 1), 15, 1, 0, 5);
    const auto outer = [&](int y) { return y < 3 || y >= height - 3; };
    const Image floor = Blurred(source, kCode7b, kDown, 0), round = Blurred(source, kCode7b, kDown);
    // A mask of 2 restores the original, less than that blurs and more sharpens: with 100 before
    // and 80 blurred, 0 gives 80, 2 gives 100 and 5 gives 130. The three outer rows at each end
    // ignore the mask and take the blur with its fraction cut.
    const Image expected = before.Map([&](int x, int y) {
      const int detail = before.At(x, y) - round.At(x, y);
      return outer(y) ? floor.At(x, y)
                      : Level(round.At(x, y) + detail * mask.Near(x / 2, y / 2) * 0.5);
    });
    Image image = before, detail = before.Blank();
    GaussBlendVertical7bWithMask(source, image, detail, mask, threads);
    EXPECT_TRUE(Same(image, expected));
    EXPECT_TRUE(Same(detail, before.Map([&](int x, int y) {
      // For the outer rows the detail image holds the original plus its difference from the blur;
      // the other rows are not touched.
      return outer(y) ? Level(2 * before.At(x, y) - floor.At(x, y)) : kUnwritten;
    })));

    image = before;
    // Columns 3 to 20 are filtered, both ends included, and the rest keep their old pixels.
    vdGaussBlendVertical7bWithMask(source, image, detail, mask, 3, 20);
    EXPECT_TRUE(Same(image, before.Map([&](int x, int y) {
      return (x >= 3 && x <= 20 ? expected : before).At(x, y);
    })));
  });
}

TEST(FilterInterface, LeavesUnfitImagesAlone) {
  const Image source = Scene(8, 8), narrow(7, 8, kUnwritten);
  _VDGrayImage without_data{8, 8, nullptr};
  // The four cases are a different width, the source itself as destination, an image without data
  // and a null pointer. The void filters show refusal only by writing nothing, the sharpener also
  // by returning 1.
  for (_VDGrayImage* unfit :
       {narrow.Record(), source.Record(), &without_data, (_VDGrayImage*)nullptr}) {
    GaussFilterHorizontal4(source, unfit, 1);
    vdBoxFilterVerticalUV_impl(unfit, source, 3, 0, 3);
    EXPECT_EQ(vdSharpenWithThreshold(source, unfit, 4, 1, 1, 1), 1);
  }
  EXPECT_TRUE(Same(source, Scene(8, 8)));
  EXPECT_TRUE(Same(narrow, narrow.Blank()));
}

}  // namespace
}  // namespace vxcam::test
