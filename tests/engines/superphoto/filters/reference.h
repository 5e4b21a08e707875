// What the filter tests share: the shapes they run on, and plain arithmetic to compare with.
#pragma once

#include <optional>
#include <vector>

#include "engines/superphoto/filters/strips.h"
#include "engines/superphoto/runtime/parallel.h"
#include "tests/support/scenes.h"
#include "vxcam/superphoto_filters.h"

namespace vxcam::test {

using Weights = std::vector<int>;
// The weights sum to 1024, which Blurred removes with a shift by 10, except that kCode3b sums to
// 1025. A flat 255 still blurs to 255 there: (1025 * 255 + 512) >> 10 = 255.
inline const Weights kCode3{300, 424, 300}, kCode3b{281, 463, 281}, kCode4{56, 250, 412, 250, 56},
    kCode5{101, 246, 330, 246, 101}, kCode6{153, 153, 412, 153, 153},
    kCode7{128, 128, 160, 192, 160, 128, 128}, kCode7b{72, 134, 195, 222, 195, 134, 72};

// Fills scratch images, so that a sample a filter failed to write is likely to show up as a
// mismatch.
inline constexpr uint8_t kUnwritten = 0xa5;

// A plane that also passes as a C record.
template <typename T>
class ImageOf : public TestPlaneOf<T> {
 public:
  using TestPlaneOf<T>::TestPlaneOf;
  // Implicit, because Generate returns the base type while Map and Scene return an ImageOf.
  ImageOf(const TestPlaneOf<T>& plane) : TestPlaneOf<T>(plane) {}

  // The record counts pixels, not samples: 15 samples with 3 channels make it 5 wide. It points
  // into this image, so it must not outlive it, and the next call overwrites it. Filters write
  // through it even when the image is const.
  _VDGrayImage* Record(int channels = 1) const {
    record_ = {this->width() / channels, this->height(), (uint8_t*)this->data()};
    return &record_;
  }
  operator _VDGrayImage*() const { return Record(); }

  ImageOf Blank() const { return {this->width(), this->height(), kUnwritten}; }
  T Near(int x, int y) const { return this->view().ClampedAt(x, y); }

  // An image of this size with sample(x, y) at every position.
  template <typename Sample>
  ImageOf Map(Sample sample) const {
    return TestPlaneOf<T>::Generate(this->width(), this->height(), sample);
  }

 private:
  mutable _VDGrayImage record_{};
};
using Image = ImageOf<uint8_t>;

// Walks the size of actual, so both images must have the same size. It stops at the first
// difference in row order.
template <typename T>
testing::AssertionResult Same(const ImageOf<T>& actual, const ImageOf<T>& expected) {
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      if (actual.At(x, y) == expected.At(x, y)) continue;
      // Unary plus promotes a uint8_t to int, which would otherwise print as a character.
      return testing::AssertionFailure()
             << +actual.At(x, y) << " at " << x << ", " << y << " is not " << +expected.At(x, y);
    }
  }
  return testing::AssertionSuccess();
}

// Noise whose strength varies from place to place, from a few levels to full scale.
template <typename T = uint8_t>
ImageOf<T> Scene(int width, int height, int low = 0, int high = 255) {
  // The seed depends on the size alone, so the two 53 x 41 shapes get the same noise on one thread
  // and on the pool.
  Random random(width * 131 + height);
  return TestPlaneOf<T>::Generate(width, height, [&](int x, int y) {
    // Blocks of 9 x 7 cycle through shifts of 0, 2, 4 and 6. For levels 0 to 255 the reach is then
    // 510, 127, 31 or 7 around the middle level 127.
    const int reach = (high - low) * 2 >> ((x / 9 + y / 7) % 4 * 2);
    return std::clamp((low + high) / 2 + random.Between(-reach, reach), low, high);
  });
}

// Calls check(width, height, threads) for planes smaller than any filter, odd ones and one of two
// strips; on the caller, on fresh threads and on the pool.
template <typename Check>
void ForEachShape(Check check) {
  struct Shape {
    int width, height, threads;
    bool pool;
  };
  for (const Shape shape : {Shape{1, 1, 1},
                            {2, 3, 4},
                            {5, 2, 0},
                            {3, 9, 3, true},
                            {13, 4, -2},
                            {32, 6, 1},
                            {34, 34, 3},
                            {53, 41, 1},
                            {53, 41, 4, true},
                            {superphoto::kMaxStripWidth + 45, 8, 2}}) {
    SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height << " on "
                                    << shape.threads << (shape.pool ? " pooled" : ""));
    std::optional<superphoto::ScopedThreadPool> pool;
    if (shape.pool) pool.emplace(shape.threads);
    check(shape.width, shape.height, shape.threads);
  }
}

enum Axis { kAcross, kDown };

// Returns the undivided sum, with positions past an edge clamped to it. Across, whole pixels are
// clamped and the channel is added back: with 3 channels, sample 4 at offset -2 reads sample 1,
// the same channel of pixel 0.
template <typename T>
int64_t SumAt(const ImageOf<T>& image, const Weights& weights, Axis axis, int x, int y,
              int channels = 1) {
  int64_t sum = 0;
  // The cast comes before the minus, since negating the unsigned size would wrap.
  int offset = -int(weights.size() / 2);
  for (const int64_t weight : weights) {
    const int pixel = std::clamp(x / channels + offset, 0, image.width() / channels - 1);
    sum += weight * (axis == kDown ? image.Near(x, y + offset)
                                   : image.At(pixel * channels + x % channels, y));
    ++offset;
  }
  return sum;
}

template <typename T>
ImageOf<T> Blurred(const ImageOf<T>& image, const Weights& weights, Axis axis, int rounding = 512,
                   int channels = 1) {
  return image.Map(
      [&](int x, int y) { return (SumAt(image, weights, axis, x, y, channels) + rounding) >> 10; });
}

inline Image BlurredBothWays(const Image& image, const Weights& weights, int rounding = 512) {
  return Blurred(Blurred(image, weights, kAcross, rounding), weights, kDown, rounding);
}

// Clamps before converting, so a large double cannot overflow the int; fractions are dropped, not
// rounded.
inline int Level(double value, int top = 255) { return int(std::clamp<double>(value, 0, top)); }

}  // namespace vxcam::test
