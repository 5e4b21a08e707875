// The working layout of a picture: unpadded planes, with chroma in two of its own.
#pragma once

#include "engines/superphoto/bayer/bayer_image.h"
#include "engines/superphoto/core/geometry.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {

// A Bayer frame is registered through a gray copy this many times smaller.
inline constexpr int kMosaicPerLuma = 4;

inline Plane PlaneAt(uint8_t* data, Size size) { return {data, size.width, size.height}; }

struct Frame {
  Plane y = {};
  Plane u = {};
  Plane v = {};
  Mosaic mosaic = {};  // of a Bayer frame, which has no chroma
};

// Along either side. The frame must have chroma.
inline int LumaPerChroma(const Frame& frame) { return frame.y.width / frame.u.width; }

// With unset samples. Test it: there may be no memory.
class OwnedFrame : public Frame {
 public:
  // The luma lies at `lent_luma` unless that is null.
  OwnedFrame(Size luma, Size chroma, uint8_t* lent_luma)
      : samples_(NewArray<uint8_t>(2 * chroma.area() + (lent_luma ? 0 : luma.area()))) {
    if (!samples_) return;
    u = PlaneAt(samples_.data(), chroma);
    v = PlaneAt(u.data + chroma.area(), chroma);
    y = PlaneAt(lent_luma ? lent_luma : v.data + chroma.area(), luma);
  }
  explicit operator bool() const { return bool(samples_); }

 private:
  HeapArray<uint8_t> samples_;
};

}  // namespace vxcam::superphoto
