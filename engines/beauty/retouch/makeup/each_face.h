// The walk over the faces that the stages led by landmarks share.
#pragma once

#include "engines/beauty/context/outcome.h"
#include "engines/beauty/context/retouch_context.h"
#include "engines/beauty/geometry/landmarks.h"
#include "engines/common/function_ref.h"

namespace vxcam::beauty {

// Worth asking before templates are decoded.
inline bool AnyFaceTakesMakeup(const RetouchContext& context) {
  return std::ranges::any_of(context.faces, &FbFaceWork::TakesMakeup);
}

// Hands `paint` the landmarks of every face that takes make-up, also after a failure.
inline FbStatus PaintFaces(const RetouchContext& context, FunctionRef<FbStatus(Landmarks&)> paint) {
  Outcome outcome;
  for (FbFaceWork& face : context.faces) {
    if (face.TakesMakeup()) outcome.Add(paint(face.landmarks));
  }
  return outcome.status();
}

}  // namespace vxcam::beauty
