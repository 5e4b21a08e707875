/*
 * Checks the mask and gray morphology calls against slow definitions written out here, and checks
 * that failed allocations leave no partial result. The call under test changes a copy of a
 * generated plane in place. Separably builds the expected plane by applying a per-line rule first
 * along the rows and then along the columns, and the two planes are compared whole. The gray line
 * kernels are also run on one short row with results worked by hand.
 */
#include "engines/superphoto/ghost/float3_image.h"
#include "engines/superphoto/ghost/mask_morphology.h"
#include "tests/support/fault_injection.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_morphology.h"

namespace vxcam::superphoto {
namespace {

using test::TestPlane;
using Line = std::vector<uint8_t>;

// rule(line, position) along the rows, then down the columns.
template <typename Rule>
TestPlane Separably(TestPlane plane, Rule rule) {
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass writes its result transposed, so the second pass reads columns as rows and also
    // turns the plane upright again. The rule sees the row results in its second run, not the
    // source pixels.
    TestPlane turned(plane.height(), plane.width());
    for (int y = 0; y < plane.height(); ++y) {
      const Line line = plane.RowValues(y);
      for (int x = 0; x < plane.width(); ++x) turned.At(y, x) = rule(line, x);
    }
    plane = turned;
  }
  return plane;
}

// Both ends are inclusive and are cut to the line: in a line of 5, first -1 and last 1 give
// elements 0 and 1.
std::span<const uint8_t> Window(const Line& line, int first, int last) {
  return {line.begin() + std::max(first, 0), line.begin() + std::min<int>(last + 1, line.size())};
}

// Mostly `common`, with `rare` and 9 each in about one pixel of `rarity`.
TestPlane SparseMask(int width, int height, int common, int rare, int rarity) {
  test::Random random(rarity);
  return TestPlane::Generate(width, height, [&](int, int) {
    const int draw = random.Between(0, rarity);
    return draw == 0 ? rare : draw == 1 ? 9 : common;
  });
}

struct MaskCase {
  int width, height, size, rarity;
};
constexpr MaskCase kMaskCases[] = {{1, 1, 3, 2},       {37, 23, 1, 3},     {37, 23, 2, 4},
                                   {261, 40, 3, 20},   {40, 61, 4, 30},    {70, 90, 17, 900},
                                   {300, 70, 26, 999}, {70, 90, 27, 1500}, {2, 900, 254, 900},
                                   {2, 900, 255, 900}, {2, 900, 256, 900}, {9, 5, 1000, 30}};

TEST(MaskMorphology, GrowsByItsDefinition) {
  for (const auto& [width, height, size, rarity] : kMaskCases) {
    const int radius = (size - 1) / 2;
    const TestPlane mask = SparseMask(width, height, 0, 5, rarity);
    const TestPlane expected = Separably(mask, [&](const Line& line, int x) {
      // A 9 outside the reach of a 5 has to stay 9, which is why the mask holds a third value.
      return std::ranges::count(Window(line, x - radius, x + radius), 5) ? 5 : line[x];
    });
    for (const int threads : {1, 3}) {
      TestPlane grown = mask;
      vdMaskGrow(grown, size, 5, threads);
      EXPECT_EQ(grown, expected) << size;
    }
  }
}

TEST(MaskMorphology, ShrinksByItsDefinition) {
  for (const auto& [width, height, size, rarity] : kMaskCases) {
    for (const uint8_t value : {0, 5}) {
      const TestPlane mask = SparseMask(width, height, value, 5 - value, rarity);
      const TestPlane expected = Separably(mask, [&, span = size](const Line& line, int x) {
        int left = x, right = x;  // the nearest other pixels
        while (left >= 0 && line[left] == value) --left;
        while (right < std::ssize(line) && line[right] == value) ++right;
        // The border does not count as another pixel, so a run that touches it is eroded from its
        // inner end only. 9999 exceeds the largest size and line length in the cases.
        if (left < 0) left = -9999;
        if (right == std::ssize(line)) right = 9999;
        // The second condition matters for even sizes. With size 4 the radius is 1, and in a run
        // of 3 the middle pixel is 2 away from both neighbours, yet right - left is 4 and the
        // whole run goes.
        const bool eroded = std::min(x - left, right - x) <= (span - 1) / 2 || right - left <= span;
        // The result has two values only: eroded pixels become 0, or 1 when the value being shrunk
        // is 0 itself.
        return eroded ? value == 0 : value;
      });
      for (const int threads : {1, 3}) {
        TestPlane shrunk = mask;
        vdMaskShrink(shrunk, size, value, threads);
        EXPECT_EQ(shrunk, expected) << size;
      }
    }
  }
}

TEST(MaskMorphology, OpeningRemovesSpecksAndClosingGaps) {
  TestPlane opened = TestPlane::FromRows({{0, 0, 0, 5, 0, 5, 5, 5, 0, 0, 0}}), closed = opened;
  vdMaskOpen(opened, 3, 5, 1);
  vdMaskClose(closed, 3, 5, 1);
  EXPECT_EQ(opened.RowValues(0), (Line{0, 0, 0, 0, 0, 5, 5, 5, 0, 0, 0}));
  EXPECT_EQ(closed.RowValues(0), (Line{0, 0, 0, 5, 5, 5, 5, 5, 0, 0, 0}));
}

TEST(GrayMorphology, LineKernelsGiveTheWorkedValues) {
  const uint8_t row[] = {10, 50, 30, 20, 40};
  uint8_t a[3], b[3];
  Line out(5);
  vdGrayDilate(row, 5, 2, a, b, out.data());
  EXPECT_EQ(out, (Line{10, 50, 50, 30, 40}));
  vdGrayErode(row, 5, 3, a, b, out.data());
  EXPECT_EQ(out, (Line{10, 10, 20, 20, 20}));
  out.assign(5, 0);
  // With a step of 2 this reads 10, 30, 40 and writes 30, 40, 40 to the even places; the erosion
  // below reads 50, 20 and writes 20 to the odd ones.
  vdGrayVerticalDilate(row, 3, 3, a, b, out.data(), 2);
  vdGrayVerticalErode(row + 1, 2, 3, a, b, &out[1], 2);
  // Size 0 must leave the output as it was, since a plain copy of the row would show in the
  // comparison.
  vdGrayDilate(row, 5, 0, a, b, out.data());
  EXPECT_EQ(out, (Line{30, 20, 40, 20, 40}));
}

TEST(GrayMorphology, ImagesGetTheExtremumOfTheSquareAtItsOwnPosition) {
  const TestPlane source = test::RandomPlane(23, 17, 1);
  for (const int size : {1, 2, 5, 8, 33, 46, INT32_MAX}) {
    TestPlane dilated = source, eroded = source;
    _VDGrayImage images[] = {{23, 17, dilated.data()}, {23, 17, eroded.data()}};
    vdHorLineMorphGrayDilate(&images[0], 0, 17, size);
    // A last row past the height has to give the same whole image as the exact 17 above.
    vdHorLineMorphGrayErode(&images[1], 0, 99, size);
    const auto window = [&](const Line& line, int x) {
      return std::ranges::minmax(Window(line, x - size / 2, x + (size - 1) / 2));
    };
    EXPECT_EQ(dilated, Separably(source, [&](auto& line, int x) { return window(line, x).max; }));
    EXPECT_EQ(eroded, Separably(source, [&](auto& line, int x) { return window(line, x).min; }));
  }
}

TEST(GrayMorphology, AnImageStaysAsItIsWithoutMemory) {
  for (int nth = 0; nth < 3; ++nth) {
    TestPlane plane = test::RandomPlane(9, 9, 1);
    _VDGrayImage image{9, 9, plane.data()};
    const test::ScopedFault fault(test::Fault::kAllocation, nth);
    vdHorLineMorphGrayErode(&image, 0, 9, 3);
    EXPECT_EQ(plane, test::RandomPlane(9, 9, 1));
  }
}

TEST(Float3Image, IsMadeWholeOrNotAtAll) {
  auto image = vdCreateFloat3Image(4, 3);
  ASSERT_TRUE(image);
  FillPlane(image->planes[2].view(), 1);
  vdReleaseFloat3Image(image);
  const test::ScopedFault fault(test::Fault::kAllocation, 2);
  EXPECT_FALSE(vdCreateFloat3Image(4, 3));
}

}  // namespace
}  // namespace vxcam::superphoto
