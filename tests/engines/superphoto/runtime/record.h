// Hands a test plane to the C interface.
#pragma once

#include "tests/support/test_plane.h"
#include "vxcam/superphoto_image.h"

namespace vxcam::test {

class Record {
 public:
  template <typename T>
  explicit Record(const TestPlaneOf<T>& plane)
      : image_{plane.width(), plane.height(),
               reinterpret_cast<uint8_t*>(const_cast<T*>(plane.data()))} {}

  operator _VDGrayImage*() { return &image_; }

 private:
  _VDGrayImage image_;
};

}  // namespace vxcam::test
