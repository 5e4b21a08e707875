// Steadies the reported rectangles, and predicts where each face will be in the next frame.
#pragma once

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// Small movements are averaged over up to ten frames; large ones are followed at the pace that the
// smoothing allows.
void FdStabiliseFaces(Detector& detector);

// Where to look for a face in the next frame.
inline FbRect ExpectedRect(const Face& face) {
  return face.track.predict_rect.width != 0 ? face.track.predict_rect : face.det_rect;
}

}  // namespace vxcam::face
