#include "engines/beauty/image/rgb.h"

#include "engines/beauty/image/formats.h"

namespace vxcam::beauty {

FbStatus FbImageToRgb(const FbImage& source, const FbImage& destination) {
  if (!FbImageIsValid(&source) || !FbImageIsValid(&destination) ||
      source.width != destination.width || source.height != destination.height ||
      !IsSampledFormat(source.format) ||
      (destination.format != kFbFormatRgb && destination.format != kFbFormatRgbx)) {
    return kFbBadArgument;
  }
  const YccView view = YccView::Of(source);
  const bool has_chroma = bool(ComponentOf(source, Component::kCb));
  const int pixel_bytes = FbFormatBytesPerSample(destination.format);
  const Plane bytes = PlaneBytes(destination, 0);
  for (int y = 0; y < view.y.height; ++y) {
    uint8_t* out = bytes.Row(y);
    for (int x = 0; x < view.y.width; ++x, out += pixel_bytes) {
      const Rgb colour =
          ToRgb(has_chroma ? NearestPixel(view, x, y) : Ycc{view.y.At(x, y), 128, 128});
      out[0] = uint8_t(colour.r);
      out[1] = uint8_t(colour.g);
      out[2] = uint8_t(colour.b);
    }
  }
  return kFbOk;
}

}  // namespace vxcam::beauty
