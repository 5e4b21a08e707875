// A table applied to one component of a rectangle, as far as a mask asks for it.
#pragma once

#include "engines/beauty/image/byte_table.h"
#include "engines/beauty/image/formats.h"

namespace vxcam::beauty {

// Each sample p moves toward table[index] by weight / 256, the weight read from `mask` stretched
// over `rect`. With strength 0 the index is p and `blurred` is not read. With strength s it is
// p + (p - q) * (255 - s) / (2s - 255), q being the sample at the same offset in `blurred`:
// 128 ... 254 sharpens, 255 keeps, more smooths.
//
// The rectangle's origin and size are rounded down to even (in interleaved 4:2:2 only its columns),
// but at least one sample is processed. Takes every component of every retouch format, else
// kFbUnsupported. kFbBadArgument for an invalid image, a rectangle not inside, an empty mask or a
// `blurred` that is needed and too small. A failure changes nothing.
FbStatus FbApplyLutWeighted(Component component, const FbImage& image, ConstPlane blurred,
                            FbRect rect, const ByteTable& table, ConstPlane mask, int strength);

}  // namespace vxcam::beauty
