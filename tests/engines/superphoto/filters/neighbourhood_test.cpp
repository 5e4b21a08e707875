// The filters over 3 x 3 pixels.
#include "tests/engines/superphoto/filters/reference.h"

namespace vxcam::test {
namespace {

// The weights are the product of 1, middle, 1 along both axes, so they add up to (middle + 2)
// squared: 9 for a middle of 1, 16 for 2 and 64 for 6. Callers scale by that total. Rows beyond
// the image repeat the edge row.
template <typename T>
int64_t Sum3x3(const ImageOf<T>& image, int middle, int x, int y) {
  const auto row = [&](int dy) {
    return SumAt(image, {1, middle, 1}, kAcross, x, std::clamp(y + dy, 0, image.height() - 1));
  };
  return row(-1) + middle * row(0) + row(1);
}

Image Exact(const Image& image) {
  return image.Map([&](int x, int y) { return Sum3x3(image, 2, x, y) >> 4; });
}

// Averages in steps, first rounding up and then down, so results can differ from the exact sum:
// neighbours 0 and 1 around a centre of 1 give 1, where (0 + 1 + 2) / 4 gives 0. The mild form
// averages with the centre once more, raising its share from a half to three quarters.
Image Halved(const Image& image, Axis axis, bool mild) {
  return image.Map([&](int x, int y) {
    const int gauss = ((SumAt(image, {1, 0, 1}, axis, x, y) + 1) / 2 + image.At(x, y)) / 2;
    return mild ? (gauss + image.At(x, y)) / 2 : gauss;
  });
}
// Each pass drops fractions, so the order of the axes is part of the expected result.
Image HalvedGauss(const Image& image) {
  return Halved(Halved(image, kDown, false), kAcross, false);
}
Image HalvedMild(const Image& image) { return Halved(Halved(image, kDown, true), kAcross, true); }

// Filters an area of `source`, as a picture of its own, into `result`.
void Paste(const Image& source, FbRect area, Image (*filter)(const Image&), Image& result) {
  // A width below 16 leaves no blocks and a multiple of 16 leaves no rest, so either area can be
  // empty.
  if (IsEmpty(area)) return;
  CopyPlane(filter(Image(source.view().Crop(area))).view(), result.view().Crop(area));
}

// True for pixels with all eight neighbours inside the image; one under 3 pixels wide or high has
// none.
template <typename T>
bool Inner(const ImageOf<T>& image, int x, int y) {
  return x > 0 && y > 0 && x < image.width() - 1 && y < image.height() - 1;
}

TEST(Blur3x3, BlocksAndTheRestAreSeparatePictures) {
  ForEachShape([](int width, int height, int threads) {
    const Image source = Scene(width, height);
    // At a width of 20 the areas are columns 0 to 15 and 16 to 19. Column 15 repeats itself as its
    // right neighbour instead of reading column 16.
    const FbRect blocks{0, 0, width / 16 * 16, height}, rest{blocks.width, 0, width % 16, height};
    for (const bool mild : {false, true}) {
      Image expected = source.Blank(), result = source.Blank();
      Paste(source, blocks, mild ? HalvedMild : HalvedGauss, expected);
      // The leftover columns follow another rule than the blocks: the mild blur gives them the
      // stepwise Gauss, and the Gauss gives them exact sums.
      Paste(source, rest, mild ? HalvedGauss : Exact, expected);
      (mild ? vdMildBlur3x3 : vdGaussBlur3x3)(source, result, threads);
      EXPECT_TRUE(Same(result, expected)) << mild;
    }
  });
}

TEST(Blur3x3, ExactSums) {
  ForEachShape([](int width, int height, int threads) {
    const Image source = Scene(width, height), exact = Exact(source);
    Image result = source.Blank();
    // The destination starts with no size, and the filter has to fill it in from the source.
    _VDGrayImage unsized{0, 0, result.data()};
    vdGaussBlur3x3Scalar(source, &unsized, threads);
    EXPECT_TRUE(Same(result, exact));
    EXPECT_EQ(unsized.height, height);

    vdMildBlur3x3Scalar(source, result, threads);
    EXPECT_TRUE(Same(result, source.Map([&](int x, int y) {
      // Only inner pixels get the mild weights; the border gets the ordinary Gauss.
      return Inner(source, x, y) ? Sum3x3(source, 6, x, y) >> 6 : exact.At(x, y);
    })));

    // Sixteen times 200,000,000 does not fit in 32 bits, so the sums need a wider type. Negative
    // sums are divided, not shifted: -17 / 16 is -1, while -17 >> 4 would be -2.
    const auto words = Scene<int32_t>(width, height, -200'000'000, 200'000'000);
    auto smooth = words.Blank();
    vdGaussBlur3x3Int32(words, smooth);
    EXPECT_TRUE(Same(smooth, words.Map([&](int x, int y) {
      return Inner(words, x, y) ? Sum3x3(words, 2, x, y) / 16 : kUnwritten;
    })));
  });
}

TEST(Blur3x3, RectangleFormsStayInside) {
  const Image source = Scene(50, 20);
  const auto expect = [&](FbRect area, Image (*filter)(const Image&), auto run) {
    Image expected = source.Blank(), result = source.Blank();
    Paste(source, area, filter, expected);
    run(result);
    EXPECT_TRUE(Same(result, expected));
  };
  const _VDRect rect{3, 2, 42, 16};
  // The same area as rect, whose right and bottom edges are inclusive: 42 - 3 + 1 = 40 columns and
  // 16 - 2 + 1 = 15 rows.
  const FbRect area{3, 2, 40, 15};
  // Only whole blocks of 16 are written, so 32 of the 40 columns change.
  expect({3, 2, 32, 15}, HalvedGauss,
         [&](Image& out) { vdGaussBlur3x3NEON(source, out, rect, 3); });
  // The rectangle reaches outside the image and must be clipped to columns 45 to 49 and all 20
  // rows.
  expect({45, 0, 5, 20}, HalvedMild, [&](Image& out) {
    vdMildBlur3x3NEON(source, out, {45, -9, 99, 99}, 1);
  });
  // Adds one and a half times the difference from the blur. The sum carries a weight of 16, so a
  // flat area keeps its level: 640 - 24 * 16 = 256.
  const auto unsharp = [](const Image& in) {
    return in.Map(
        [&](int x, int y) { return Level((640 * in.At(x, y) - 24 * Sum3x3(in, 2, x, y)) >> 8); });
  };
  expect(area, unsharp, [&](Image& out) { vdUnsharp3x3(source, out, rect, 3, 4); });
  // The slices share rows 7 to 9, and their last arguments differ for the end where they meet.
  // Together they must equal one run over the whole rectangle, so the seam may not be treated as a
  // picture edge.
  expect(area, unsharp, [&](Image& out) {
    vdUnsharp3x3_impl(source, out, {3, 2, 42, 9}, 0, 1, 3);
    vdUnsharp3x3_impl(source, out, {3, 7, 42, 16}, 1, 0, 3);
  });
  expect(
      area,
      [](const Image& in) {
        return in.Map(
            [&](int x, int y) { return Inner(in, x, y) ? Sum3x3(in, 2, x, y) >> 4 : kUnwritten; });
      },
      [&](Image& out) { vdGaussBlur3x3Interior_impl(source, out, rect); });
  expect(
      area,
      [](const Image& in) {
        // This one goes across first and then down. Coordinates are relative to the area: its
        // first 17 columns are averaged in steps, while the first and last rows and the remaining
        // columns have exact sums.
        const Image halved = Halved(Halved(in, kAcross, false), kDown, false), exact = Exact(in);
        return in.Map(
            [&](int x, int y) { return (x <= 16 && y > 0 && y < 14 ? halved : exact).At(x, y); });
      },
      [&](Image& out) {
        vdGaussBlur3x3SeparableNEON_impl(source, out, {3, 2, 42, 9}, 0, 1);
        vdGaussBlur3x3SeparableNEON_impl(source, out, {3, 7, 42, 16}, 1, 0);
      });
}

TEST(Filters, RefuseOneImageInTwoRoles) {
  const Image source = Scene(20, 20);
  // The same image serves as result and blur, then as image and detail, then as source and map;
  // each call must leave it unchanged.
  Image twice = source;
  vdUnsharpBoxThreshold(5, 2, 0, 0, source, twice, twice, 1);
  GaussBlendVertical7bWithMask(source, twice, twice, nullptr, 1);
  vdGradientEdgeMap(twice, twice, nullptr);
  EXPECT_TRUE(Same(twice, source));
}

TEST(Edges, LaplacianSharpensAboveTheThreshold) {
  ForEachShape([](int width, int height, int threads) {
    const Image source = Scene(width, height);
    Image result = source.Blank();
    vdSharpenLaplacian3x3(source, result, 25, threads);
    EXPECT_TRUE(Same(result, source.Map([&](int x, int y) -> int {
      const int centre = source.At(x, y), sum = int(Sum3x3(source, 1, x, y));
      if (!Inner(source, x, y)) return kUnwritten;
      // The test value is nine times the difference from the 3 x 3 mean, and the output is twice
      // the centre less that mean. A centre of 100 among 90s gives 900 - 820 = 80 and becomes 980
      // / 9 = 108; a centre of 92 gives 16 and stays.
      return std::abs(9 * centre - sum) > 25 ? Level((18 * centre - sum) / 9) : centre;
    })));
  });
}

TEST(Edges, BoxUnsharpHeedsThresholdAndGradient) {
  ForEachShape([](int width, int height, int threads) {
    const Image source = Scene(width, height);
    Image result = source.Blank(), blur = source.Blank(), expected_blur = source.Blank();
    // A size of 0 or an amount of 0 means no work, and even the result is left unwritten.
    vdUnsharpBoxThreshold(0, 1, 0, 0, source, result, blur, threads);
    vdUnsharpBoxThreshold(5, 0, 0, 0, source, result, blur, threads);
    EXPECT_TRUE(Same(result, source.Blank()));

    // The expected blur runs down first, then across, with the result image as scratch space.
    vdBoxFilterVertical(source, result, 5, 1);
    vdBoxFilterHorizontal(result, expected_blur, 5, 1);
    for (const int edge_test : {0, 1}) {
      vdUnsharpBoxThreshold(5, 1.3f, 4, edge_test, source, result, blur, threads);
      EXPECT_TRUE(Same(blur, expected_blur));
      EXPECT_TRUE(Same(result, source.Map([&](int x, int y) {
        const auto at = [&](int dx, int dy) { return source.Near(x + dx, y + dy); };
        // Compares the upper right with the lower left, so a slope toward the lower right cancels
        // out and counts as flat. Border pixels skip this test but still obey the threshold, where
        // a detail of 4 adds nothing and 5 adds 6.5.
        const int diagonal = at(0, -1) + at(1, -1) + at(1, 0) - at(-1, 0) - at(-1, 1) - at(0, 1);
        const bool flat = edge_test && Inner(source, x, y) && std::abs(diagonal) <= 10;
        const int detail = at(0, 0) - blur.At(x, y);
        return Level(at(0, 0) + (flat || std::abs(detail) <= 4 ? 0 : detail * 1.3f));
      })));
    }
  });
}

TEST(Edges, GradientMapMarksStepsAbove32) {
  for (const Axis axis : {kAcross, kDown}) {
    for (const int step : {32, 33}) {
      Image map(21, 21, kUnwritten);
      const auto along = [&](int x, int y) { return axis == kDown ? y : x; };
      vdGradientEdgeMap(map.Map([&](int x, int y) { return along(x, y) >= 9 ? step : 0; }), map,
                        nullptr);
      // The step begins at 9 and the marks fall on 7 and 8, the pixels from which a look two ahead
      // crosses it. The last two rows and columns have nothing that far ahead and stay unwritten.
      EXPECT_TRUE(Same(map, map.Map([&](int x, int y) -> int {
        if (x > 18 || y > 18) return kUnwritten;
        return step > 32 && (along(x, y) == 7 || along(x, y) == 8) ? 2 : 0;
      })));
    }
  }
  // Neither a picture only two columns wide nor a source of another size than the map may cause a
  // write.
  Image map(2, 9, kUnwritten);
  vdGradientEdgeMap(Scene(2, 9), map, nullptr);
  vdGradientEdgeMap(Scene(9, 9), map, nullptr);
  EXPECT_TRUE(Same(map, map.Blank()));
}

}  // namespace
}  // namespace vxcam::test
