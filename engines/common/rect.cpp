#include "engines/common/rect.h"

#include "engines/common/numeric.h"
#include "engines/common/pixel_format.h"

namespace vxcam {

FbRect Intersect(FbRect a, FbRect b) {
  const int x = std::max(a.x, b.x);
  const int y = std::max(a.y, b.y);
  const int64_t width = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width) - x;
  const int64_t height = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height) - y;
  return width > 0 && height > 0 ? FbRect{x, y, int(width), int(height)} : FbRect{};
}

bool FbRectInside(FbRect rect, int width, int height) {
  return !IsEmpty(rect) && Intersect(rect, {0, 0, width, height}) == rect;
}

FbRect FbRectScale(FbRect rect, int x_factor_q10, int y_factor_q10) {
  const auto scale = [](int64_t value, int factor) {
    return int(RoundShiftAway(value * factor, 10));
  };
  return {scale(rect.x, x_factor_q10), scale(rect.y, y_factor_q10), scale(rect.width, x_factor_q10),
          scale(rect.height, y_factor_q10)};
}

FbRect FbRectClip(FbRect rect, int width, int height) {
  const auto limit = [](int value, int most) { return std::min(std::max(value, 0), most); };
  const int x = limit(rect.x, width - 1);
  const int y = limit(rect.y, height - 1);
  return {x, y, limit(rect.width, width - x), limit(rect.height, height - y)};
}

FbRect FbRectAlignEven(FbRect rect, GT_FMT format) {
  const int x_mask = ~ChromaShiftX(format);
  const int y_mask = ~ChromaShiftY(format);
  return {rect.x & x_mask, rect.y & y_mask, rect.width & x_mask, rect.height & y_mask};
}

bool FbRectsCheck(FbRect outer, FbRect a, FbRect b, int width, int height) {
  if (width < 1 || height < 1 || FbRectClip(outer, width, height) != outer) return false;
  const auto passes = [&](FbRect part) {
    if (part.width == 0 || part.height == 0) return true;
    return FbRectInside(part, width, height) && Touch(part, outer);
  };
  return passes(a) && passes(b);
}

}  // namespace vxcam
