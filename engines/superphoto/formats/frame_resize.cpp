// Nearest-neighbour resizes of whole semi-planar 4:2:0 frames.

#include "engines/common/numeric.h"
#include "engines/superphoto/filters/box.h"
#include "engines/superphoto/resize/nearest.h"
#include "engines/superphoto/runtime/gray_image.h"
#include "vxcam/superphoto_yuv.h"

namespace vxcam::superphoto {
namespace {

constexpr float kLargestUnfilteredRatio = 3.0f;
constexpr int kBoxMargin = 5;

bool IsFrameSize(int width, int height) {
  // Even sides give whole chroma pairs and make width * height / 2 * 3 exact.
  return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0;
}

// The interleaved chroma that follows a luma plane, as many bytes to a row as the luma's width.
template <typename Byte>
PlaneView<Byte> ChromaAfter(PlaneView<Byte> luma) {
  // The row just past the last luma row is where the chroma starts, which holds only for a luma
  // plane without rows of padding after it.
  return {luma.Row(luma.height), luma.width, luma.height / 2, luma.width};
}

// Allocates the output frame and fills its chroma. Returns its luma plane, or nothing.
Plane StartFrame(ConstPlane source, uint8_t** out, int width, int height) {
  // These checks come before the allocation, so refused arguments leave *out as it was.
  if (!source || !out || !IsFrameSize(width, height) || !IsFrameSize(source.width, source.height))
    return {};
  *out = NewArray<uint8_t>(int64_t{width} * height / 2 * 3).Release();
  if (!*out) return {};
  const Plane luma(*out, width, height);
  // Both resizes get their chroma here, straight from the source. Only luma is ever smoothed.
  vdResizeNearestPairs(ChromaAfter(source), ChromaAfter(luma));
  return luma;
}

[[nodiscard]] bool ResizeSmoothed(ConstPlane source, Plane destination, int box, int threads) {
  const OwnedPlane vertical = NewPlane(source.width, source.height);
  const OwnedPlane smooth = NewPlane(source.width, source.height);
  if (!vertical || !smooth) return false;
  // The vertical pass writes one scratch plane and the horizontal pass reads it into the other, so
  // the source stays unchanged.
  vdBoxFilterVertical(source, vertical.view(), box, threads);
  vdBoxFilterHorizontal(vertical.view(), smooth.view(), box, threads);
  vdResizeNearest(smooth.view(), destination);
  return true;
}

}  // namespace
}  // namespace vxcam::superphoto

using namespace vxcam;
using namespace vxcam::superphoto;

int vdResizeYUV420SP(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t** out,
                     int width, int height) {
  const ConstPlane from(source, sourceWidth, sourceHeight);
  const Plane to = StartFrame(from, out, width, height);
  if (!to) return 1;
  vdResizeNearest(from, to);
  return 0;
}

int vdResizeYUV420SPFiltered(const uint8_t* source, int sourceWidth, int sourceHeight,
                             uint8_t** out, int width, int height, int threads) {
  // The maximum avoids a division by zero; StartFrame refuses such a width later. Only the widths
  // count: 3000 to 1000 is 3.0 and goes unfiltered, while 4000 to 1000 is 4.0 and gets a box of 4
  // + 5 = 9.
  const float ratio = float(sourceWidth) / float(std::max(width, 1));
  if (ratio <= kLargestUnfilteredRatio)
    return vdResizeYUV420SP(source, sourceWidth, sourceHeight, out, width, height);
  const ConstPlane from(source, sourceWidth, sourceHeight);
  const Plane to = StartFrame(from, out, width, height);
  // The chroma is already in *out when the luma is smoothed. If the scratch planes can't be had,
  // the result is 1 and *out still holds the buffer, which belongs to the caller.
  return to && ResizeSmoothed(from, to, SaturateCast(ratio) + kBoxMargin, threads) ? 0 : 1;
}
