// The face detector with the engine's settings, on a copy of at most 320 pixels.
#include "tools/landmark_trainer/detection.h"

#include "engines/beauty/image/image_copies.h"
#include "tools/landmark_trainer/scene.h"
#include "vxcam/face_detector.h"

namespace vxcam::face::landmarks::training {

// Shrinks the picture's brightness, runs the still detector on it and turns each pair of eye
// rectangles into a landmark input in the coordinates of the full picture. A failure to shrink or
// to create the detector gives an empty list, the same as finding no face.
std::vector<FfdFaceInput> DetectFaces(Picture& picture) {
  constexpr int16_t kRolls[] = {0, 90, -90, 30, -30, 60, -60, kFdRollsEnd};
  const FdParams params = {.size = sizeof(FdParams),
                           .flags = kFdFlagEyes | kFdFlagAngleHint,
                           .regionWidthPercent = 100,
                           .regionHeightPercent = 100,
                           .rolls = kRolls};
  OwnedImage small;
  FdDetector* detector = nullptr;
  if (beauty::FbDownscaleToMax(SystemHeap(), GrayImage(dataset::Luma(picture)), 320, &small) ||
      FdDetectorCreate(SystemHeap(), &params, &detector))
    return {};
  const FdImage image = {sizeof(FdImage),         small->width,  small->height,
                         small->planes[0].stride, kFdFormatGray, small->planes[0].data};
  detector->ops->detectStill(detector, &image, nullptr, nullptr);

  // The ratio of the widths serves both axes. From 1280 to 320 pixels it is 4, so an eye at x 50
  // with width 20 has its centre at 60 and ends up at 240.
  const float scale = float(picture.width) / small->width;
  const auto centre = [scale](FbRect eye) {
    return dataset::Point{float(eye.x + eye.width / 2), float(eye.y + eye.height / 2)} * scale;
  };
  std::vector<FfdFaceInput> faces;
  // The walk starts from null and ends when null comes back. The faces are copied out before the
  // detector is destroyed.
  for (FdFace* face = nullptr; (face = detector->ops->nextFace(detector, face));) {
    if (IsEmpty(face->eyeRectA) || IsEmpty(face->eyeRectB)) continue;
    faces.push_back(FaceFromEyes(centre(face->eyeRectA), centre(face->eyeRectB)));
    // The detector's yaw takes the place of the first mode weight, which two eye positions alone
    // cannot tell.
    faces.back().mode_weights[0] = face->reportYaw;
  }
  detector->ops->destroy(detector);
  return faces;
}

}  // namespace vxcam::face::landmarks::training
