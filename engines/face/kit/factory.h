// How the beautification engine reaches a face kit: landmarks, or age and gender.
#pragma once

#include <cstdint>

namespace vxcam::face {

// The head of a kit's read-only information record. What follows it is the kit's own.
struct FaceKitInfo {
  uint32_t size;  // of the whole record, in bytes
};

// A kit's static table. The kits differ in the arguments of their two constructors, which are
// given as function types; a constructor that a kit lacks is null.
template <typename Info, typename Create, typename CreateWithParams>
struct FaceKitFactory {
  const Info* (*get_info)();
  Create* create;
  CreateWithParams* create_with_params;
};

}  // namespace vxcam::face
