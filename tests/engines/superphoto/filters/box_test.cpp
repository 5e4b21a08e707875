/*
 * Checks the box filters against a mean worked out afresh for each pixel. BoxMean is the model,
 * and a Member tells it which arithmetic the filter under test uses, since two filters can differ
 * by a level on the same window. CheckMember compares the two images exactly over the given shapes
 * and sizes. Kernels that take a range pass through InTwoRanges, which gives them the signature of
 * the threaded filters.
 */
#include "engines/superphoto/filters/box.h"

#include "tests/engines/superphoto/filters/reference.h"

namespace vxcam::test {
namespace {

struct Member {
  Axis axis;
  bool rounds;   // its whole windows
  bool divides;  // its cut windows
  int channels = 1;
};

template <typename T>
ImageOf<T> BoxMean(const ImageOf<T>& image, int size, Member member) {
  const bool down = member.axis == kDown;
  const int length = down ? image.height() : image.width() / member.channels;
  // The window is made odd and kept within the line: -3 becomes 1, 2 becomes 3, and 15 on a line
  // of 10 becomes 9.
  const int window = std::max(size >= length ? length - 1 : size, 0) | 1, radius = window / 2;
  return image.Map([&](int x, int y) -> int64_t {
    const int at = down ? y : x / member.channels;
    int64_t sum = 0;
    int count = 0;
    for (int k = std::max(-radius, -at); k <= radius && at + k < length; ++k, ++count) {
      sum += down ? image.At(x, y + k) : image.At(x + k * member.channels, y);
    }
    // The pixel exactly one radius in has a whole window too, yet is computed as a cut one. For a
    // window of 5 and a sum of 4, rounding gives (13107 * 4 + 32768) >> 16 = 1, the raised weight
    // 13108 * 4 >> 16 = 0.
    if (count == window && at > radius) {
      return (member.rounds ? 65536 / window * sum + 32768 : (65536 / window + 1) * sum) >> 16;
    }
    // Position 0 uses the reciprocal even for members that divide.
    return int((member.divides && at > 0 ? float(sum) / count : sum * (1.0f / count)) + 0.5f);
  });
}

template <typename T>
void CheckMember(decltype(&vdBoxFilterVertical) filter, Member member, int low, int high) {
  ForEachShape([&](int width, int height, int threads) {
    const auto source = Scene<T>(width * member.channels, height, low, high);
    for (const int size : {-3, 1, 2, 15, 53}) {
      auto result = source.Blank();
      filter(source.Record(member.channels), result.Record(member.channels), size, threads);
      EXPECT_TRUE(Same(result, BoxMean(source, size, member))) << "size " << size;
    }
  });
}

// Runs a kernel over two ranges that together cover the image.
template <auto kKernel>
void InTwoRanges(const _VDGrayImage* source, _VDGrayImage* destination, int size, int) {
  // Both ends are inclusive, and the kernel must stop at the image's end itself. The later range
  // goes first, so it cannot lean on sums left by the earlier one.
  kKernel(source, destination, size, 3, INT32_MAX);
  kKernel(source, destination, size, 0, 2);
}

TEST(Box, MeansOfBytes) {
  CheckMember<uint8_t>(vdBoxFilterHorizontal, {kAcross, true, true}, 0, 255);
  CheckMember<uint8_t>(vdBoxFilterVertical, {kDown, true, false}, 0, 255);
  CheckMember<uint8_t>(InTwoRanges<vdBoxFilterVerticalColumnwise_impl>, {kDown, false, true}, 0,
                       255);
}

TEST(Box, MeansOfInterleavedPairs) {
  for (auto filter : {vdBoxFilterHorizontalUV, InTwoRanges<vdBoxFilterHorizontalUV_impl>}) {
    CheckMember<uint8_t>(filter, {kAcross, false, false, 2}, 0, 255);
  }
  for (auto filter : {vdBoxFilterVerticalUV, InTwoRanges<vdBoxFilterVerticalUV_impl>}) {
    CheckMember<uint8_t>(filter, {kDown, false, false, 2}, 0, 255);
  }
}

TEST(Box, MeansOfSignedWords) {
  const auto check = [](auto filter, Member member) {
    CheckMember<int32_t>(filter, member, -1'000'000, 1'000'000);
  };
  check(InTwoRanges<vdBoxFilterHorizontal32_impl>, {kAcross, false, true});
  check(vdBoxFilterVertical32, {kDown, false, false});
  check(InTwoRanges<vdBoxFilterVertical32_impl>, {kDown, false, false});
  check(InTwoRanges<vdBoxFilterVertical32Columnwise_impl>, {kDown, false, true});
}

TEST(Box, RoundingOfLongWindows) {
  const Image white(1000, 1, 255);
  Image result = white.Blank();
  vdBoxFilterHorizontal(white, result, 145, 1);
  EXPECT_EQ(result.At(72, 0), 255);
  // 65536 / 145 is cut to 451, and (451 * 145 * 255 + 32768) >> 16 is 254.
  EXPECT_EQ(result.At(73, 0), 254);
  // Here the weight is 165, and 165 * 399 * 255 >> 16 is 256, one more than a byte holds.
  vdBoxFilterHorizontalUV(white.Record(2), result.Record(2), 399, 1);
  EXPECT_TRUE(Same(result, white));  // the weight that is rounded up must not wrap it to black

  // 287 / 82 is an exact half, which a reciprocal just misses.
  Image row(200, 1, 0);
  row.At(0, 0) = 255;
  row.At(1, 0) = 32;
  superphoto::vdBoxFilterHorizontal(row, result, 161, 1);
  EXPECT_EQ(result.At(1, 0), 4);
  superphoto::vdBoxFilterVertical({row.data(), 1, 200}, {result.data(), 1, 200}, 161, 1);
  EXPECT_EQ(result.At(1, 0), 3);
}

}  // namespace
}  // namespace vxcam::test
