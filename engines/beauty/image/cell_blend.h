// Changing one channel of a picture under coarse maps, which are interpolated on the way.
#pragma once

#include "engines/beauty/image/cell_walker.h"
#include "engines/beauty/image/formats.h"
#include "engines/beauty/image/level_tables.h"
#include "engines/common/function_ref.h"

namespace vxcam::beauty {

// A map laid over the picture. A chroma sample reads it at the first of its pixels.
struct CellMap {
  ConstPlane samples;
  CellSize cell;        // in pixels
  FbPoint origin = {};  // the pixel of the first sample
};

// Neighbouring samples of a row, side by side whatever the format, and what the maps hold there.
struct CellRun {
  static constexpr int kLongest = 256;

  uint8_t* samples;
  const uint8_t* weights;
  const uint8_t* values;
  int count;
};

// Lets `blend` change the samples of the pixels in `rect`, as far as they lie in the channel and
// not before a map's origin. Runs without any weight are left out. `values` may have no samples.
// The channel is of a retouch format. Large rectangles are shared among threads.
void BlendCells(Channel channel, FbRect rect, const CellMap& weights, const CellMap& values,
                FunctionRef<void(CellRun)> blend);

// Through BlendCells, moves the samples of all three channels toward their own table entries by
// weight / 256.
void FbLutBlendMasked(const YccView& picture, FbRect rect, const YccTables& tables,
                      const CellMap& weights);

// Moves each sample toward table[index] by weight / 256. kFbUnsupported unless IsRetouchFormat;
// kFbBadArgument for an invalid image, a rectangle that is not inside or an empty map.
FbStatus FbCellBlendLut(Component component, const FbImage& image, const CellMap& weights,
                        const CellMap& indices, FbRect rect, const ByteTable& table);

}  // namespace vxcam::beauty
