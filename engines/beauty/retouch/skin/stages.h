// The pipeline's stages that work on the skin.
//
// Each gives kFbOk, kFbNothingDone when it finds nothing to work on, or an error. It leaves a face
// or region as it was unless it has all the memory to finish it.
#pragma once

#include "engines/beauty/context/retouch_context.h"

namespace vxcam::beauty {

// Dims the shine on faces whose eyes are known.
FbStatus FbSpotStage(const RetouchContext& context);

// Gives small patches that are redder than the skin around them that skin's colour.
FbStatus FbRedSpotSoften(const RetouchContext& context);

// Smooths the luma of skin. Reports progress; after kFbCancelled the rows so far stay smoothed.
FbStatus FbSkinSmooth(const RetouchContext& context);

// Lightens, darkens or tints the skin, around the faces or everywhere.
FbStatus FbSkinTone(const RetouchContext& context);

// Puts a blush on the cheeks that the analysis has found.
FbStatus FbCheekColor(const RetouchContext& context);

}  // namespace vxcam::beauty
