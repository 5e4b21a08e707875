// A denoiser that averages each 8 x 8 block with the blocks nearby that resemble it.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::superphoto {

// `strength` is limited to 0 ... 10. `destination` has the source's size and may be the source; a
// plane smaller than a block is copied. The bytes do not depend on how the rows are shared out.
// False when memory runs out, and then the destination may be partly written.
[[nodiscard]] bool vdBlockMatchDenoise(ConstPlane source, Plane destination, float strength);

// The mean squared difference of horizontal neighbours, at up to 100 x 100 places. NaN without any.
float vdEstimateNoiseVariance(ConstPlane image);

}  // namespace vxcam::superphoto
