// How much each pixel looks like a given skin colour.
//
// `work` is a small copy of the picture in a retouch format, else the result is kFbUnsupported.
// `map` may have any size; it samples `work` and receives 0 to 255 in every pixel. Only kFbOk
// changes it.
#pragma once

#include "engines/beauty/context/prepared_image.h"
#include "engines/beauty/image/eigen.h"
#include "engines/beauty/image/skin_color_rule.h"
#include "engines/common/numeric.h"
#include "vxcam/beauty.h"

namespace vxcam::beauty {

struct SkinModel {
  constexpr int saturation() const { return SquaredChroma(color); }

  Ycc color;
  Matrix3 axes;  // Q7; columns 0 and 1 are the directions in which the skin varies least
};

inline constexpr SkinModel kTypicalSkin = {{130, 114, 147}, {-96, 0, 127, 64, 6, 0, 3, 127, 0}};

// kFbNothingDone when every pixel has the model's colour.
FbStatus FbSkinMap(const FbImage& work, const SkinModel& model, Plane map);

// These two measure the model and give it in `model`, which may be null. kFbNothingDone also when
// there is only blue and grey to measure.

// On all of `work`.
FbStatus FbSkinMapFromRegion(const FbImage& work, Plane map, SkinModel* model = nullptr);

// On the middle of `face`, whose rectangle is in `face_space`. Without a face: kTypicalSkin.
FbStatus FbSkinMapFromFace(const FbImage& work, const FbFace* face, Size face_space, Plane map,
                           SkinModel* model = nullptr);

struct ColorMoments {
  Ycc mean;
  Matrix3 covariance;
};

// Of the pixels in `rect` that are neither blue nor grey; kFbNothingDone when there are none.
// The image has at most 2^23 pixels.
// Planar formats and NV12; kFbUnsupportedMaskFormat for others.
FbStatus FbRegionMeanColor(const FbImage& image, FbRect rect, ColorMoments* moments);
// YUYV and UYVY; kFbBadArgument for others.
FbStatus FbRegionMeanColorPacked(const FbImage& image, FbRect rect, ColorMoments* moments);

}  // namespace vxcam::beauty
