// Which pixels of the work image are skin, for skin smoothing.
#pragma once

#include "engines/beauty/context/retouch_context.h"
#include "engines/beauty/retouch/skin/face_color.h"

namespace vxcam::beauty {

struct SkinMask {
  Size size() const {
    const ConstPlane plane = map.view();
    return {plane.width, plane.height};
  }
  // Between pixels of the map and face coordinates, in a face space of `face_size`.
  ScaleQ10 MapToFace(Size face_size) const { return ScaleQ10::Between(size(), face_size); }
  ScaleQ10 FaceToMap(Size face_size) const { return ScaleQ10::Between(face_size, size()); }

  OwnedPlane map;        // kSkin, kDoubtfulSkin or kNotSkin, at the work image's size
  int chroma_level = 0;  // see PassesSkinColorRule
  SkinTolerance tolerance = SkinTolerance::kNormal;
};

// By the fixed colour rule alone. kFbBadArgument for an invalid image, kFbUnsupported unless
// IsMeasuredFormat, kFbNoMemory.
FbStatus FbSkinMapBase(FbHeap* heap, const FbImage& work, SkinMask* mask);

// By the colours of the faces. What only the fixed rule accepts is skin where a face encloses it
// and doubtful elsewhere. kFbNothingDone when neither finds anything.
FbStatus FbSkinMapRefine(const RetouchContext& context, const FbImage& work, SkinMask* mask);

}  // namespace vxcam::beauty
