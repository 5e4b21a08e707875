// Stages one picture and shows it to the detector, as the beautifier would.
#pragma once

#include "tools/dataset/dataset.h"
#include "vxcam/face_detector.h"

namespace vxcam::face::measure {

inline constexpr int kLongerSide = 320;

// Like DrawWarped, in colour.
void DrawPicture(const Picture& source, const dataset::Warp& warp, Picture& target);

// `source` turned by `degrees` about the centre of a gray picture, and scaled by `scale`.
Picture Centred(const Picture& source, int width, int height, float scale, float degrees,
                bool mirrored = false);

// Less light: luma and colour shrink by `gain`.
void Dim(Picture& picture, float gain);

std::vector<FdFace> Detect(const Picture& picture);

}  // namespace vxcam::face::measure
