// The pipeline's stages for the eyes and the mouth. Each reads its level and options from the
// settings, gives kFbNothingDone without faces, and reports the first error of any face.
#pragma once

#include "engines/beauty/context/retouch_context.h"

namespace vxcam::beauty {

// These follow the landmarks, and give kFbNothingDone when no face has plausible ones and eye
// squares.
FbStatus FbEyeShadow(const RetouchContext& context);
FbStatus FbEyeliner(const RetouchContext& context);
FbStatus FbEyelashes(const RetouchContext& context);
FbStatus FbLipTint(const RetouchContext& context);
FbStatus FbLipLiner(const RetouchContext& context);    // needs no eye squares
FbStatus FbLipSharpen(const RetouchContext& context);  // kFbOk also when no face qualifies

// Lights a ring in the open part of each iris that the analysis found. kFbOk also without any.
FbStatus FbEyeRingOverlay(const RetouchContext& context);

// Lifts the shadow below each eye square, also of faces too small for the other stages. kFbOk also
// without any.
FbStatus FbEyeCrescent(const RetouchContext& context);

// Teeth whitening. kFbNothingDone when no face shows teeth between traced lips.
FbStatus FbPerFaceLutPass(const RetouchContext& context);

// Makes each eye square brighter, more colourful and sharper. The status is that of the last one.
FbStatus FbEnhanceEyes(const RetouchContext& context);

}  // namespace vxcam::beauty
