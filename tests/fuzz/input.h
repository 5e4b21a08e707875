// Turns a fuzzer's bytes into arguments: mostly plausible ones, so that calls get past their
// checks, and now and then wild ones.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include "engines/common/ycc_view.h"
#include "tests/support/scenes.h"

namespace vxcam::test {

class FuzzInput : public FuzzedDataProvider {
 public:
  using FuzzedDataProvider::FuzzedDataProvider;

  bool more() { return remaining_bytes() > 0; }
  int Between(int low, int high) { return ConsumeIntegralInRange(low, high); }
  bool Rarely() { return Between(0, 31) == 31; }

  // Usually low ... high.
  int Around(int low, int high) {
    if (!Rarely()) return Between(low, high);
    return ConsumeBool() ? OneOf({INT32_MIN, -1, 0, 1, INT32_MAX}) : ConsumeIntegral<int>();
  }

  template <typename T>
  T OneOf(std::initializer_list<T> values) {
    return values.begin()[Between(0, int(values.size()) - 1)];
  }

  GT_FMT Format() {
    return OneOf<GT_FMT>({kFbFormatNv21, kFbFormatNv12, kFbFormatYuv420, kFbFormatYuv422,
                          kFbFormatYuv444, kFbFormatYuyv, kFbFormatUyvy, kFbFormatYuv444Interleaved,
                          kFbFormatRgb, kFbFormatBgr, kFbFormatRgbx, kFbFormatGray});
  }
};

// Each plane ends with its last pixel, so that AddressSanitizer sees any access beyond it.
class FuzzImage {
 public:
  // `scene` is stretched to the size, then its tones are distorted as the input says.
  FuzzImage(FuzzInput& input, GT_FMT format, int width, int height, Picture scene)
      : image_{format, width, height} {
    for (int i = 0; i < PlaneCount(format); ++i) {
      const Plane shape = PlaneBytes(image_, i);
      const int stride = shape.width + input.Between(0, 9);
      planes_[i].resize(std::max(stride * (shape.height - 1) + shape.width, 1));
      image_.planes[i] = {stride, planes_[i].data()};
    }
    if (const int noise = input.Between(0, 3)) AddNoise(LumaOf(scene), 1 << 2 * noise, noise);
    const YccView from = YccView::Of(scene.image()), to = YccView::Of(image_);
    const int luma_gain = 4 + input.Between(0, 15), chroma_gain = 4 + input.Between(0, 15);
    Paint(from.y, to.y ? to.y : ChannelOf(PlaneBytes(image_, 0)), luma_gain % 16, 0);
    Paint(from.cb, to.cb, chroma_gain % 16, 128);
    Paint(from.cr, to.cr, chroma_gain % 16, 128);
  }

  const FbImage* get() const { return &image_; }

 private:
  static void Paint(Channel from, Channel to, int quarters, int pivot) {
    for (int y = 0; y < to.height; ++y) {
      for (int x = 0; x < to.width; ++x) {
        const int level = from.At(x * from.width / to.width, y * from.height / to.height);
        to.At(x, y) = std::clamp(pivot + (level - pivot) * quarters / 4, 0, 255);
      }
    }
  }

  FbImage image_;
  std::vector<uint8_t> planes_[4];
};

}  // namespace vxcam::test
