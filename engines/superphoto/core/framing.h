// Leads the burst's motions from the reference's pixels to those of the picture that is merged.
#pragma once

#include "engines/superphoto/core/burst.h"

namespace vxcam::superphoto {

// In crop mode, cuts the margins off the valid rectangle.
void CropToZoom(Burst& burst);

// The size to merge at. An intermediate size that gains little over the valid rectangle shrinks to
// fit it, and the rectangle then takes its shape.
Size vdFitMergeSizeToValidArea(Burst& burst);

// Makes the grids lead to a picture of `size` that shows the valid rectangle. Without the cell grid
// they stay as they are.
void FrameValidArea(Burst& burst, Size size);
CellGrid CellGridOf(const Engine& engine);

// `forward` enlarges from one size to the other.
MotionPair vdMakeScaleMatrices(Size from, Size to);

// Makes grids that lead to a picture of one size lead to the same picture at another.
void ScaleOutput(Burst& burst, Size from, Size to);

// Takes the grids from luma pixels to chroma pixels. Frames without chroma keep theirs.
void vdScaleGridTranslations(Burst& burst);

// Takes the grids and the valid rectangle from luma pixels to chroma pixels.
void vdScaleGridsForChroma(Burst& burst);

}  // namespace vxcam::superphoto
