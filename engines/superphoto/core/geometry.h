// The sizes of a job: what is read of each frame, what it is merged at, and what comes out.
#pragma once

#include <optional>

#include "engines/common/rect.h"
#include "vxcam/superphoto.h"

namespace vxcam::superphoto {

struct Size {
  constexpr Size operator/(int divisor) const { return {width / divisor, height / divisor}; }
  constexpr int64_t area() const { return int64_t{width} * height; }
  bool operator==(const Size&) const = default;

  int width = 0;
  int height = 0;
};

template <typename Image>
constexpr Size SizeOf(const Image& image) {
  return {image.width, image.height};
}

// What the caller asks for: the arguments of VDInitializeSuperPhotoWithCores.
struct JobSetup {
  bool bayer() const { return format == VD_BAYER_RAW16; }
  bool crop() const { return mode == VD_MODE_CROP; }

  int capacity = 1;
  int format = VD_YUV_NV21;
  Size input;
  int extraRows = 0;
  int extraBytesPerRow = 0;
  int mode = VD_MODE_FULL_FRAME;
  float zoom = 1;
  Size output = {};
  int threads = 1;
};

struct Geometry {
  Size merge_size() const { return intermediate.value_or(output); }

  float zoom = 1;
  FbRect region = {};  // of each frame, the only part that is read
  Size margin = {};    // of the region, around the crop: room for shake, half on each side
  Size output = {};
  bool upscale = false;  // the merge interpolates, where otherwise it takes the nearest pixels
  std::optional<Size> intermediate = {};  // the merge runs at this size and is resized afterwards
};

// Nothing for an unknown format, or sizes that are negative, vanish or outgrow 32 bits.
std::optional<Geometry> PlanGeometry(const JobSetup& setup);

}  // namespace vxcam::superphoto
