// The folder of photographs that the models are trained and measured on.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "examples/picture/picture.h"
#include "tools/dataset/warp.h"

namespace vxcam::dataset {

// Every tenth face and every fifth face-free photograph is held back, for measuring only.
enum class Split { kTraining, kHeldBack };

enum class View { kFrontal, kHalfProfile, kProfile };

inline constexpr int kLandmarkCount = 62;

// One row of faces/labels.csv. Left and right are the picture's.
struct LabelledFace {
  Point LeftEye() const { return Mean(12, 6); }
  Point RightEye() const { return Mean(18, 6); }
  Point Mouth() const { return Mean(32, 12); }
  Point Mean(int first_landmark, int count) const;

  std::string path;
  std::string age;  // a range such as "20-29"
  bool female = false;
  View view = View::kFrontal;
  int yaw = 0;  // degrees, positive when the nose points right
  std::array<Point, kLandmarkCount> landmarks;
};

// These end the program with a message when a file is missing or damaged.
std::vector<LabelledFace> ReadFaces(const std::string& data_folder, Split split);
std::vector<std::string> ListFaceFreePhotographs(const std::string& data_folder, Split split);
std::vector<std::string> ListJpegs(const std::string& folder);  // sorted by name
Picture LoadPhotograph(const std::string& path);

inline ConstPlane Luma(const Picture& picture) {
  return {picture.luma(), picture.width, picture.height};
}
inline Plane Luma(Picture& picture) { return {picture.luma(), picture.width, picture.height}; }

}  // namespace vxcam::dataset
