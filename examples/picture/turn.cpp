#include "examples/picture/turn.h"

#include <cstddef>
#include <cstring>

#include "examples/picture/exif_orientation.h"

namespace vxcam::decoding {
namespace {

// `stored` is `width` x `height` elements of kBytes bytes, without padding; `upright` has room for
// as many.
template <size_t kBytes>
void TurnPlane(const uint8_t* stored, int width, int height, Turn turn, uint8_t* upright) {
  const ptrdiff_t column_step = turn.mirror_columns ? -1 : 1;
  const ptrdiff_t row_step = turn.mirror_rows ? -width : width;
  const ptrdiff_t across = turn.transpose ? row_step : column_step;
  const ptrdiff_t down = turn.transpose ? column_step : row_step;
  const int columns = turn.transpose ? height : width;
  const int rows = turn.transpose ? width : height;
  ptrdiff_t line = (turn.mirror_columns ? width - 1 : 0) +
                   (turn.mirror_rows ? ptrdiff_t(height - 1) * width : 0);
  for (int y = 0; y < rows; ++y, line += down) {
    ptrdiff_t at = line;
    for (int x = 0; x < columns; ++x, at += across, upright += kBytes)
      std::memcpy(upright, stored + at * kBytes, kBytes);
  }
}

}  // namespace

FileShape UprightShape(int width, int height, Turn turn) {
  const auto edge = [](bool row, bool first) {
    return row ? (first ? kTopEdge : kBottomEdge) : (first ? kLeftEdge : kRightEdge);
  };
  return {turn.transpose ? height : width, turn.transpose ? width : height,
          (width % 2 ? edge(turn.transpose, turn.mirror_columns) : 0u) |
              (height % 2 ? edge(!turn.transpose, turn.mirror_rows) : 0u)};
}

std::optional<Picture> Upright(Picture stored, int orientation) {
  if (orientation == kUpright) return stored;
  const Turn turn = kTurns[orientation - 1];
  std::optional<Picture> upright = turn.transpose ? Picture::Make(stored.height, stored.width)
                                                  : Picture::Make(stored.width, stored.height);
  if (!upright) return std::nullopt;
  TurnPlane<1>(stored.luma(), stored.width, stored.height, turn, upright->luma());
  TurnPlane<2>(stored.chroma(), stored.width / 2, stored.height / 2, turn, upright->chroma());
  return upright;
}

}  // namespace vxcam::decoding
