// How much one part of a picture looks like the mirror image of another.
#pragma once

#include "vxcam/fb_types.h"

namespace vxcam::beauty {

// The structural similarity, over one window, of the luma in `a` and the luma read leftward from
// the right edge of `b`; both windows have the size of `a`. Q10: 1024 for a mirror image, about 0
// for unrelated content, negative for inverse content. Takes planar and interleaved formats. 0 for
// an invalid image, an empty rectangle or a window that is not inside.
int FbMirrorSsim(const FbImage& image, FbRect a, FbRect b);

}  // namespace vxcam::beauty
