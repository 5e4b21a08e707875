// The crosses around a run of neighbouring grid points, gathered into five short rows. The filters
// that read them know nothing of strides, spacings or edges.
#pragma once

#include "engines/superphoto/denoise/grid.h"

namespace vxcam::superphoto {

inline constexpr int kRunLength = 256;
using Run = uint8_t[kRunLength];
using CrossRuns = Run[kCrossPoints];

// Copy the given points of a row, `step` bytes apart, to and from the start of a run.
void Gather(const uint8_t* row, int step, Strip points, uint8_t* run);
void Scatter(const uint8_t* run, Strip points, int step, uint8_t* row);

// In grid points. An arm that would end outside `usable` is folded onto the centre.
struct CrossShape {
  static CrossShape For(ConstPlane picture, int spacing, int margin_x = 0, int margin_y = 0) {
    return {spacing / 2,
            {margin_x, margin_y, GridExtent(picture.width) - 2 * margin_x,
             GridExtent(picture.height) - 2 * margin_y}};
  }

  int reach;
  FbRect usable;
};

void GatherCrosses(ConstGrid grid, CrossShape shape, int y, Strip points, CrossRuns& crosses);

// Calls body(y, points, mask_bytes) for runs that cover the given grid rows of a picture `width`
// pixels wide. There is one mask byte for each point; without a mask it is 0.
void ForEachRun(Range rows, int width, ConstPlane mask,
                FunctionRef<void(int, Strip, const uint8_t*)> body);

}  // namespace vxcam::superphoto
