// Upright patches of something that lies tilted in an image.
#pragma once

#include "engines/beauty/image/formats.h"

namespace vxcam::beauty {

// Patch pixel (width / 2, height / 2) falls on `centre`, and the patch's rows run along a line
// turned clockwise by `angle`. Centre and size count in units of `step` image pixels: point (p, q)
// of that grid reads pixel (step * p, step * q).
struct PatchGrid {
  FbPoint centre;
  int width;
  int height;
  int angle;  // any number of degrees; taken to the nearest multiple of 5
  int step = 1;
};

// Samples one component, nearest neighbour, into a new plane. What falls outside the image is 128,
// or 0 for a gray image. kFbUnsupported unless IsSampledFormat and the image has the component;
// kFbBadArgument for an invalid image or a size or step below 1; kFbNoMemory. `out` is written on
// success only.
FbStatus FbSampleRotatedPlane(Component component, FbHeap* heap, const FbImage& image,
                              PatchGrid grid, OwnedPlane* out);

// The luma patch and the Cr patch. kFbNothingDone for an invalid image or a centre that is, as it
// stands, outside the image; else as above.
FbStatus FbSampleRotatedLumaChroma(FbHeap* heap, const FbImage& image, PatchGrid grid,
                                   OwnedPlane* luma, OwnedPlane* cr);

}  // namespace vxcam::beauty
