// What the forms of the sparse bilateral filter have in common.
#pragma once

#include <array>

#include "engines/common/plane.h"
#include "engines/superphoto/denoise/region.h"
#include "engines/superphoto/runtime/gray_image.h"

namespace vxcam::superphoto {

inline constexpr int kTentHeight = 30;
inline constexpr int kSparseRows = 4;  // the taps' reach above and below
inline constexpr int kSparseColumns = 6;
inline constexpr int kFullStrength = 10;

template <typename Int>
constexpr Int TentWeight(Int difference) {
  return std::max(Int(kTentHeight - std::max(difference, Int(-difference))), Int{0});
}

// Two taps in each far row, three in each near row and four in the pixel's own.
constexpr std::array<Offset, 14> SparseTaps(int far_row, int near_row, int column_unit) {
  std::array<Offset, 14> taps;
  auto next = taps.begin();
  for (const int side : {-1, 1}) {
    for (const int x : {-2, 2}) *next++ = {x, side * far_row};
    for (const int x : {-4, 0, 4}) *next++ = {x, side * near_row};
    for (const int x : {1, kSparseColumns}) *next++ = {side * x * column_unit, 0};
  }
  return taps;
}

// Calls body(area) for the strips above, below, left and right of `inner`; if that is empty, once
// for the whole picture.
template <typename Body>
void ForEachFrameStrip(FbRect picture, FbRect inner, const Body& body) {
  if (IsEmpty(inner)) return body(picture);
  for (const FbRect band : BandsAround(inner, picture)) body(band);
}

}  // namespace vxcam::superphoto
