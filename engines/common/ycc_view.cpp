#include "engines/common/ycc_view.h"

#include "engines/common/ycc_layout.h"

namespace vxcam {
namespace {

Channel Locate(const FbImage& image, ComponentLayout layout, int shift_x, int shift_y) {
  if (layout.step == 0) return {};
  const auto [stride, data] = image.planes[layout.plane];
  return {data + layout.offset,
          image.width >> shift_x,
          image.height >> shift_y,
          stride,
          layout.step,
          shift_x,
          shift_y};
}

void FillPixels(Channel channel, FbRect rect, uint8_t value) {
  const int last_x = std::min((Right(rect) - 1) >> channel.shift_x, channel.width - 1);
  const int last_y = std::min((Bottom(rect) - 1) >> channel.shift_y, channel.height - 1);
  for (int y = rect.y >> channel.shift_y; y <= last_y; ++y) {
    for (int x = rect.x >> channel.shift_x; x <= last_x; ++x) channel.At(x, y) = value;
  }
}

}  // namespace

YccView YccView::Of(const FbImage& image) {
  const int shift_x = ChromaShiftX(image.format);
  const int shift_y = ChromaShiftY(image.format);
  const YccLayout layout = YccLayoutOf(image.format);
  return {Locate(image, layout.y, 0, 0), Locate(image, layout.cb, shift_x, shift_y),
          Locate(image, layout.cr, shift_x, shift_y)};
}

void FbFillRectBlack(const FbImage& image, FbRect rect) {
  constexpr GT_FMT kLeftAlone[] = {kFbFormatNv21, kFbFormatYvyu, kFbFormatYuv422SemiPlanar,
                                   kFbFormatYuv444Interleaved};
  if (IsEmpty(rect) || std::ranges::count(kLeftAlone, image.format) != 0) return;
  const YccView view = YccView::Of(image);
  FillPixels(view.y, rect, 0);
  FillPixels(view.cb, rect, 127);
  FillPixels(view.cr, rect, 127);
}

}  // namespace vxcam
