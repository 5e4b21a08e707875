// Brings a face into the form that the caller reads.
#pragma once

#include "engines/face/detector/face.h"
#include "engines/face/detector/settings.h"

namespace vxcam::face {

// Video reports a face only once a second frame has confirmed it.
inline bool IsReportable(const Face& face, const Settings& settings) {
  return !settings.video() || face.hits > 1;
}

// Fills in the rectangle and the scores, and forgets what has gone stale. Doing so again changes
// nothing.
FdFace* Report(Face& face, const Settings& settings);

// The better of two eye scores, where 0 means that the eye was not found.
inline int CombineEyeScores(int a, int b) { return a == 0 || b == 0 ? a + b : std::max(a, b); }

}  // namespace vxcam::face
