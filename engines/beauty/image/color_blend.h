// How a colour gets into the picture: three tables, applied as far as a mask asks for it.
#pragma once

#include "engines/beauty/image/formats.h"
#include "engines/beauty/image/level_tables.h"

namespace vxcam::beauty {

// Moves the samples of `rect` toward their table entries by mask / 256 of the way, and dark pixels
// less: black takes a fifth of that. Chroma goes by the first of its pixels.
//
// `mask` covers the whole image, reduced by a power of two, and is interpolated. Only whole mask
// cells are blended. In interleaved 4:2:2 the rectangle's x and width round down to even. Otherwise
// its edges round down to multiples of 8, the right and lower one after adding 1 and within the
// image.
//
// kFbUnsupported unless IsRetouchFormat. kFbBadArgument for an invalid image, a mask that is empty
// or wider than the image, or a rectangle that is then empty or not inside. Allocates nothing.
FbStatus FbColorBlend(const FbImage& image, FbRect rect, const YccTables& tables, ConstPlane mask);

}  // namespace vxcam::beauty
