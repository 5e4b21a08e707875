// The weight images that the ghost masks leave for the merge.
#pragma once

#include <algorithm>

namespace vxcam::superphoto {

// A byte of a weight image is a rejection level: 0 trusts the frame there, and each level up to
// this one takes an equal share of its weight away, so that this level leaves the frame out. The
// merge takes higher levels as this one.
inline constexpr int kFullRejection = 5;

// The weight that a level leaves a frame, out of kFullRejection. It keeps the level's type, so that
// the merge weighs bytes in byte-wide lanes.
template <typename Level>
constexpr Level KeptWeight(Level level) {
  return Level(kFullRejection - std::min<Level>(level, kFullRejection));
}

}  // namespace vxcam::superphoto
