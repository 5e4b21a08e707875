// How many columns the resizes, the warps and the merge take in one go.
#pragma once

namespace vxcam::superphoto::inline sampling {

// They walk the picture in strips this wide, so that their tables and cached rows fit on the stack
// and in the first-level cache.
inline constexpr int kStripWidth = 1024;

}  // namespace vxcam::superphoto::inline sampling
