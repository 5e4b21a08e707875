#include "engines/common/ycc_view.h"

namespace vxcam {
namespace {

struct ComponentLayout {
  int plane;
  int offset;
  int step;  // 0: the format has no such component
};

constexpr struct {
  GT_FMT format;
  ComponentLayout y, cb, cr;
} kLayouts[] = {
    {kFbFormatGray, {0, 0, 1}, {}, {}},
    {kFbFormatNv12, {0, 0, 1}, {1, 0, 2}, {1, 1, 2}},
    {kFbFormatNv21, {0, 0, 1}, {1, 1, 2}, {1, 0, 2}},
    {kFbFormatYuv420, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}},
    {kFbFormatYuv422, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}},
    {kFbFormatYuv444, {0, 0, 1}, {1, 0, 1}, {2, 0, 1}},
    {kFbFormatYuyv, {0, 0, 2}, {0, 1, 4}, {0, 3, 4}},
    {kFbFormatUyvy, {0, 1, 2}, {0, 0, 4}, {0, 2, 4}},
    {kFbFormatYvyu, {0, 0, 2}, {0, 3, 4}, {0, 1, 4}},
    {kFbFormatYuv422SemiPlanar, {0, 0, 1}, {1, 0, 2}, {1, 1, 2}},
    {kFbFormatYuv444Packed, {0, 0, 3}, {0, 1, 3}, {0, 2, 3}},
};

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
  for (const auto& layout : kLayouts) {
    if (layout.format != image.format) continue;
    return {Locate(image, layout.y, 0, 0), Locate(image, layout.cb, shift_x, shift_y),
            Locate(image, layout.cr, shift_x, shift_y)};
  }
  return {};
}

void FbFillRectBlack(const FbImage& image, FbRect rect) {
  constexpr GT_FMT kLeftAlone[] = {kFbFormatNv21, kFbFormatYvyu, kFbFormatYuv422SemiPlanar,
                                   kFbFormatYuv444Packed};
  if (IsEmpty(rect) || std::ranges::count(kLeftAlone, image.format) != 0) return;
  const YccView view = YccView::Of(image);
  FillPixels(view.y, rect, 0);
  FillPixels(view.cb, rect, 127);
  FillPixels(view.cr, rect, 127);
}

}  // namespace vxcam
