// Harris corners for feature matching, found by one step after another on whole planes.
//
// The planes of a call have one size and do not overlap. No result depends on the thread count.
#pragma once

#include "engines/superphoto/registration/harris_rows.h"
#include "engines/superphoto/registration/points.h"

namespace vxcam::superphoto {

using HarrisPlane = PlaneView<int32_t>;
using HarrisTensor = harris::Tensor<HarrisPlane>;

// The corners of vdDetectHarrisSingle, but for some in the last three rows. Returns their number,
// which is 0 when memory runs out.
int vdDetectHarrisCorners(ConstPlane image, std::span<ImagePoint> corners, int threshold,
                          int max_points);

// The outermost gradients are 0, and the outermost responses are not written.
void vdHarrisGradients(ConstPlane image, PlaneView<int16_t> gx, PlaneView<int16_t> gy, int threads);
void vdHarrisProducts(PlaneView<const int16_t> gx, PlaneView<const int16_t> gy,
                      HarrisTensor products, int threads);
void vdHarrisResponse(HarrisTensor smoothed, HarrisPlane response, int threads);

// In place. Four rows at the top and bottom stay as they are, and between them four columns on each
// side become 0. False when memory runs out.
[[nodiscard]] bool vdHarrisSmoothThreaded(HarrisPlane plane, int threads);

// Needs no memory. Four rows at the top and four columns on each side are not written, and the last
// eight rows are only smoothed across, from the rows four above them.
void vdHarrisSmooth9(HarrisPlane source, HarrisPlane destination);
void vdHarrisSmoothThreePlanes(HarrisTensor source, HarrisTensor destination);

}  // namespace vxcam::superphoto
