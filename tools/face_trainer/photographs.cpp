// Loads the training photographs.
#include "tools/face_trainer/photographs.h"

#include "tools/dataset/parallel.h"

namespace vxcam::face::training {
namespace {

using namespace dataset;

// No training window is as large as a face at half size.
FacePhotograph LoadAtHalfSize(const LabelledFace& face) {
  const Picture picture = LoadPhotograph(face.path);
  // Used for the pixels and for the labelled points alike, so that the two stay aligned.
  const Warp halve = Warp::Similarity({0.5f, 0.5f}, {0, 0}, 0.5f, 0);
  const TurnedSquare square = FaceSquare(face);
  // From here on lengths and positions are in half-size pixels, while the angles stay as they
  // were. An odd width loses its half pixel: 641 becomes 320.
  FacePhotograph photograph = {{picture.width / 2, picture.height / 2},
                               {halve(square.centre), square.side / 2, square.roll},
                               {halve(face.LeftEye()), halve(face.RightEye())},
                               face.yaw};
  DrawWarped(Luma(picture), halve, photograph.image.view());
  return photograph;
}

// Keeps the full size, unlike the faces, and copies only the luma, since the picture ends with
// this call.
GrayImage LoadGray(const std::string& path) {
  const Picture picture = LoadPhotograph(path);
  GrayImage image(picture.width, picture.height);
  CopyPlane(Luma(picture), image.view());
  return image;
}

}  // namespace

Photographs LoadTrainingPhotographs(const std::string& data_folder) {
  const auto faces = ReadFaces(data_folder, Split::kTraining);
  const auto face_free = ListFaceFreePhotographs(data_folder, Split::kTraining);
  Photographs photographs;
  // Sized before the parallel loops, so that each task writes only its own element and the order
  // follows the lists, whichever task ends first.
  photographs.faces.resize(faces.size());
  photographs.face_free.resize(face_free.size());
  ParallelFor(faces.size(), [&](size_t i) { photographs.faces[i] = LoadAtHalfSize(faces[i]); });
  ParallelFor(face_free.size(),
              [&](size_t i) { photographs.face_free[i] = LoadGray(face_free[i]); });
  return photographs;
}

}  // namespace vxcam::face::training
