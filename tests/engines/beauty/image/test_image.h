// Images of any format for tests, with planes of their exact size.
#pragma once

#include "engines/beauty/image/formats.h"
#include "tests/support/scenes.h"
#include "tests/support/test_heap.h"

namespace vxcam::test {

// The formats that the tone and table kernels take. NV21 is missing, and the tests of those
// kernels expect it to be refused.
inline constexpr GT_FMT kRetouchFormats[] = {kFbFormatNv12,   kFbFormatYuv420, kFbFormatYuv422,
                                             kFbFormatYuv444, kFbFormatYuyv,   kFbFormatUyvy};
inline constexpr GT_FMT kYccFormats[] = {kFbFormatNv12,   kFbFormatNv21,   kFbFormatYuv420,
                                         kFbFormatYuv422, kFbFormatYuv444, kFbFormatYuyv,
                                         kFbFormatUyvy};
inline constexpr beauty::Component kComponents[] = {beauty::Component::kY, beauty::Component::kCb,
                                                    beauty::Component::kCr};

class TestImage {
 public:
  // Random bytes.
  TestImage(GT_FMT format, int width, int height, uint32_t seed = 1) {
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // allocation is reported but does not stop here.
    EXPECT_EQ(image_.Allocate(&heap_, width, height, format), kFbOk);
    for (int i = 0; i < PlaneCount(format); ++i) {
      const Plane bytes = PlaneBytes(*image_, i);
      // Multiplying by 4 keeps the seeds of the planes apart between images: seed 1 uses 4, 5, 6
      // and seed 2 starts at 8. Two images of equal format, size and seed hold the same bytes,
      // which tests use as a before and after pair.
      CopyPlane(RandomPlane(bytes.width, bytes.height, 4 * seed + i), bytes);
    }
  }

  // `colour(x, y)` gives a Ycc; shared chroma comes from the top left pixel.
  template <std::invocable<int, int> Colour>
  TestImage(GT_FMT format, int width, int height, Colour colour)
      : TestImage(format, width, height) {
    // Writes through the view into the image's own planes. Shifting a sample's position back up
    // gives the top left pixel of its group, so `colour` is asked once per sample, not once per
    // pixel.
    const auto paint = [&](Channel channel, uint8_t Ycc::*field) {
      for (int y = 0; y < channel.height; ++y) {
        for (int x = 0; x < channel.width; ++x) {
          channel.At(x, y) = colour(x << channel.shift_x, y << channel.shift_y).*field;
        }
      }
    };
    paint(view().y, &Ycc::y);
    paint(view().cb, &Ycc::cb);
    paint(view().cr, &Ycc::cr);
  }

  // The reference lasts as long as this object; a temporary passed straight to a call is good
  // until the end of that statement.
  operator const FbImage&() const { return *image_; }
  YccView view() const { return YccView::Of(*image_); }
  Ycc Pixel(int x, int y) const { return beauty::NearestPixel(view(), x, y); }

 private:
  // Must stay ahead of `image_`: members are destroyed in reverse order, and the image has to go
  // before the heap it was allocated from.
  TestHeap heap_;
  OwnedImage image_;
};

inline TestPlane SamplesOf(const FbImage& image, beauty::Component component) {
  const Channel channel = beauty::ComponentOf(image, component);
  return TestPlane::Generate(channel.width, channel.height,
                             [&](int x, int y) { return channel.At(x, y); });
}

// Fails each of a call's allocations in turn. The heap itself notices leaks.
template <typename Call>
void ExpectNoMemoryIsReported(Call call) {
  // Ends at the first round in which nothing failed. A call with two allocations runs three times:
  // failing the first, failing the second, then succeeding. The call must therefore be repeatable
  // and release what it took before it returns, since each round has its own heap.
  for (int nth = 0;; ++nth) {
    TestHeap heap;
    heap.FailAllocation(nth);
    const FbStatus status = call(&heap);
    EXPECT_EQ(status, heap.has_failed() ? kFbNoMemory : kFbOk) << "allocation " << nth;
    if (!heap.has_failed()) return;
  }
}

}  // namespace vxcam::test
