// Turning a picture upright, as its file's EXIF orientation says.
#pragma once

#include <optional>

#include "examples/picture/picture.h"

namespace vxcam::decoding {

// Upright pixel (x, y) is stored pixel (x, y), or (y, x) when transposed; then counted from the
// stored picture's right or bottom edge when mirrored.
struct Turn {
  bool transpose;
  bool mirror_columns;
  bool mirror_rows;
};

// By EXIF orientation, from 1.
inline constexpr Turn kTurns[] = {{false, false, false}, {false, true, false}, {false, true, true},
                                  {false, false, true},  {true, false, false}, {true, false, true},
                                  {true, true, true},    {true, true, false}};

// The file's picture upright, `width` x `height` as stored, and the upright edges that an odd last
// column and row of the stored picture become: a row when transposed, and the first when mirrored.
FileShape UprightShape(int width, int height, Turn turn);

// The picture as it is meant to be seen, from one stored as EXIF `orientation` says. Even sizes
// stay even, and the Cr Cb pairs move whole. Null where there is no memory for a turned copy.
std::optional<Picture> Upright(Picture stored, int orientation);

}  // namespace vxcam::decoding
