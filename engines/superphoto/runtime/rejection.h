// The weight images that the ghost masks leave for the merge.
#pragma once

namespace vxcam::superphoto {

// A byte of a weight image is a rejection level: 0 trusts the frame there, and each level up to
// this one takes an equal share of its weight away, so that this level leaves the frame out. The
// merge takes higher levels as this one.
inline constexpr int kFullRejection = 5;

}  // namespace vxcam::superphoto
