// Colour statistics and their principal axes.
#include "engines/beauty/image/color_stats.h"
#include "tests/engines/beauty/image/test_image.h"

namespace vxcam::beauty {
namespace {

using namespace test;
using enum Component;

// The rectangle holds 160 columns of each colour, so the means lie halfway and each pixel deviates
// by plus or minus (100, 10, -15). The products then have the same sign in both halves and the
// covariances come out exact. The outermost columns and rows stay outside the rectangle.
TEST(ColorStats, LargeContrastyRegionInEveryFormat) {
  const auto halves = [](int x, int) { return x < 162 ? Ycc{20, 100, 160} : Ycc{220, 120, 130}; };
  const auto expect_stats = [](const FbImage& image, int cb, int cr) {
    FbColorStats stats;
    ASSERT_EQ(FbRegionColorStats(image, {2, 2, 320, 200}, &stats), kFbOk);
    // Means and covariances are in units of 1/128. The arguments cb and cr say at which index each
    // component is expected: mean[cb] is 110 * 128 = 14080.
    Vector3 mean = {120 * 128}, offset = {100};
    mean[cb] = 110 * 128, offset[cb] = 10;
    mean[cr] = 145 * 128, offset[cr] = -15;
    EXPECT_EQ(stats.mean, mean);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(stats.cov[i], 128 * offset[i / 3] * offset[i % 3]);
  };
  for (const GT_FMT format : kRetouchFormats)
    expect_stats(TestImage(format, 323, 203, halves), 1, 2);
  expect_stats(TestImage(kFbFormatYuv444Interleaved, 323, 203, halves), 1, 2);
  const TestImage yuyv(kFbFormatYuyv, 324, 203, halves);
  // The same bytes under the YVYU label: what was written as Cb is now read as Cr, so the expected
  // indices change places.
  FbImage yvyu = yuyv;
  yvyu.format = kFbFormatYvyu;
  expect_stats(yvyu, 2, 1);

  FbColorStats stats;
  EXPECT_EQ(FbRegionColorStats(yuyv, {2, 2, 0, 2}, &stats), kFbBadArgument);
  EXPECT_EQ(FbRegionColorStats(TestImage(kFbFormatNv21, 2, 2), {0, 0, 2, 2}, &stats),
            kFbUnsupported);
}

// Lumas 0 to 99 against a mean of 100 (12800 / 128) give the distances 1 to 100, one pixel each.
// The result is the smallest distance plus a percentage of the spread, in 1/128 units. Mode 0
// gives 128 + 96 * 99 * 128 / 100 = 12293, just above distance 96, so 96 of the 100 pixels lie
// within it.
TEST(ColorAxisPercentile, ReadsTheShareOfItsMode) {
  for (const GT_FMT format : kRetouchFormats) {
    // Distances 1 ... 100 along luma, and one distance along Cb.
    const TestImage image(format, 10, 10, [](int x, int y) {
      return Ycc{uint8_t(10 * y + x), 90, 140};
    });
    const auto level = [&](Vector3 axis, int mode) {
      int found = -1;
      EXPECT_EQ(FbColorAxisPercentile(image, {0, 0, 10, 10}, axis, {12800, 0, 0}, mode, &found),
                kFbOk);
      return found;
    };
    EXPECT_EQ(level({128, 0, 0}, 0), 128 + 96 * 99 * 128 / 100);
    EXPECT_EQ(level({128, 0, 0}, 1), 128 + 91 * 99 * 128 / 100);
    EXPECT_EQ(level({128, 0, 0}, 2), 128 + 89 * 99 * 128 / 100);
    // Along Cb all pixels have one distance, so there is no spread to divide, and the level is 0
    // rather than that distance.
    EXPECT_EQ(level({0, 128, 0}, 1), 0);
  }
}

// Axes are unit vectors scaled to 128, and a zero matrix still gets the three coordinate axes.
// Values are sorted upward and the axes move with them: 25600 belongs to the third coordinate and
// so comes second.
TEST(Eigen, WorkedValues) {
  EXPECT_EQ(FbSymEigen3({}).vectors, (Matrix3{128, 0, 0, 0, 128, 0, 0, 0, 128}));
  const FbColorEigen diagonal = FbSymEigen3({12800, 0, 0, 0, 38400, 0, 0, 0, 25600});
  EXPECT_EQ(diagonal.values, (Vector3{12800, 25600, 38400}));
  EXPECT_EQ(diagonal.vectors, (Matrix3{128, 0, 0, 0, 0, 128, 0, 128, 0}));

  // Each case holds two sides, a bit count and the expected root. The root is truncated (65536 *
  // 1.41421 gives 92681) and is 1 for two zero sides. For 5 and -7 at 12 bits, and for two sides
  // of 2^40, the larger side itself is expected.
  const std::array<int64_t, 4> hypot_cases[] = {{0, 0, 16, 1},
                                                {65536, 65536, 16, 92681},
                                                {3 << 16, -4 << 16, 16, 5 << 16},
                                                {5, -7, 12, 7},
                                                {1LL << 40, 1LL << 40, 16, 1LL << 40}};
  for (const auto& [a, b, bits, root] : hypot_cases) EXPECT_EQ(FbHypot64(a, b, int(bits)), root);
}

// Rebuilds the matrix as the sum of value * axis * axis transposed. Two axes scaled by 128
// contribute 16384, which is divided out, and value_unit brings the values to the matrix's own
// unit. The axes' signs cancel in the product, so either direction passes. The tolerance is a
// fortieth of the trace.
template <typename Value>
void ExpectDecomposes(const Matrix3& matrix, const EigenSystem<Value>& system, double value_unit) {
  const double trace = matrix[0] + matrix[4] + matrix[8];
  EXPECT_TRUE(std::ranges::is_sorted(system.values));
  for (int i = 0; i < 9; ++i) {
    double entry = 0;
    for (int k = 0; k < 3; ++k) {
      entry +=
          system.values[k] / value_unit * system.Axis(k)[i / 3] * system.Axis(k)[i % 3] / 16384;
    }
    EXPECT_NEAR(entry, matrix[i], trace / 40);
  }
}

TEST(Eigen, RebuildsRandomCovariances) {
  Random random(1);
  for (int round = 0; round < 300; ++round) {
    Matrix3 matrix = {}, matrix_q7;
    for (int sample = 0; sample < 1 + round % 4; ++sample) {
      const int v[] = {random.Between(5, 40), random.Between(-9, 9), random.Between(-9, 9)};
      // Sums of outer products are symmetric with no negative eigenvalue, as covariances are;
      // rounds with one sample give rank one, where two values are zero. After the last sample
      // matrix_q7 holds 128 times the finished matrix.
      for (int i = 0; i < 9; ++i) matrix_q7[i] = 128 * (matrix[i] += v[i / 3] * v[i % 3]);
    }
    ExpectDecomposes(matrix_q7, FbSymEigen3(matrix_q7), 1);
    // This form takes the plain matrix and returns values in units of 1/4096.
    ExpectDecomposes(matrix, FbSymEigen3Q7(matrix), 4096);
  }
}

TEST(Eigen, EndsOnMatricesThatOverflowIt) {
  Random random(2);
  for (int round = 0; round < 100; ++round) {
    Matrix3 matrix;
    // Entries of any size and sign, not even symmetric, have no decomposition to compare with.
    // What is required is that the call returns and its values are in order.
    for (int32_t& entry : matrix) entry = int32_t(random.Next()) >> random.Between(0, 31);
    EXPECT_TRUE(std::ranges::is_sorted(FbSymEigen3Q7(matrix).values));
  }
}

}  // namespace
}  // namespace vxcam::beauty
