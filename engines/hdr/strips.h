// How the stages share a frame's rows between threads.
#pragma once

#include "engines/common/function_ref.h"
#include "engines/common/plane.h"

namespace vxcam::hdr {

inline constexpr int kBands = 4;

// Runs body(rows, band) side by side on up to kBands bands of `area`. Each starts an even number
// of rows into it, so no two share a chroma row.
void ForEachBand(FbRect area, FunctionRef<void(FbRect rows, int band)> body, int bands = kBands);

// A smooth weight map, kept at 1 / 2^shift of the frame's size.
struct SmallMap {
  ConstPlane samples;
  int shift;
};

// Row y of the map enlarged to the frame's size, `width` samples.
void HdrEnlargeMapRow(SmallMap map, int y, uint8_t* out, int width);

// Runs body(strip, weights) over `area` in bands, a few rows at a time, with the map enlarged for
// just those rows: a full-size map would cost a plane of memory and a trip through it.
[[nodiscard]] FbStatus HdrRunBands(FbHeap* heap, FbRect area, SmallMap map,
                                   FunctionRef<void(FbRect strip, ConstPlane weights)> body,
                                   int bands = kBands);

}  // namespace vxcam::hdr
