// Histograms of the gradient directions around a point.
#pragma once

#include "engines/common/plane.h"
#include "engines/face/landmarks/shape.h"

namespace vxcam::face::landmarks {

inline constexpr int kBlockSide = 12;
inline constexpr int kDescriptorSize = 72;

// Eight directions in each of 3 x 3 cells, as Q16 shares of the block's gradient. All 0 for a
// flat block.
using Descriptor = std::array<uint16_t, kDescriptorSize>;

// Of a 12 x 12 block. A has eight equal bins, with borders on the axes; B has wide bins centred on
// the axes and narrow diagonal ones, and serves the jaw.
Descriptor FfdPatchDescriptorA(ConstPlane block);
Descriptor FfdPatchDescriptorB(ConstPlane block);
using DescriptorKernel = Descriptor (*)(ConstPlane block);

// Of the block that starts five pixels left of and above the point. The patch's border repeats.
Descriptor DescribePoint(ConstPlane patch, Point point, DescriptorKernel kernel);

}  // namespace vxcam::face::landmarks
