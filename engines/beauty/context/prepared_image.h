// The caller's image as one call of the beautifier works on it.
#pragma once

#include "engines/common/ycc_view.h"

namespace vxcam::beauty {

struct Size {
  int longer_side() const { return std::max(width, height); }
  bool operator==(const Size&) const = default;

  int width = 0;
  int height = 0;
};

// Truncated Q10 factors from one coordinate space to another.
struct ScaleQ10 {
  static ScaleQ10 Between(Size from, Size to) {
    return {int(int64_t{to.width} * 1024 / from.width),
            int(int64_t{to.height} * 1024 / from.height)};
  }
  FbRect operator()(FbRect rect) const { return FbRectScale(rect, x, y); }

  int x = 1024;
  int y = 1024;
};

inline constexpr int kFaceSpaceLimit = 1024;

// `size` reduced in proportion until its longer side is at most `limit`, then made even.
Size EvenSizeWithin(Size size, int limit);

// A call uses three coordinate spaces:
//   image   the full picture: landmarks, and everything that is painted;
//   face    at most 1024 pixels, or the caller's reduced copy: face rectangles and eye squares;
//   work    at most 320 pixels: skin statistics.
//
// The kernels know one chroma order, so an NV21 frame is NV12 for as long as this object lives.
class PreparedImage {
 public:
  PreparedImage() = default;
  PreparedImage(const PreparedImage&) = delete;
  ~PreparedImage();

  // Once per object. Of `face_image`, which may be null, only the size matters. Gives
  // kFbUnsupported unless the image is 8-bit YCbCr in a layout that the stages handle, and
  // kFbBadArgument when it is not whole, too thin to reduce, or smaller than `face_image`.
  [[nodiscard]] FbStatus FbPrepareImage(const FbImage* face_image, const FbImage* given);

  ScaleQ10 face_to_image() const { return ScaleQ10::Between(face_size, size); }
  ScaleQ10 image_to_face() const { return ScaleQ10::Between(size, face_size); }
  ScaleQ10 face_to_work() const { return ScaleQ10::Between(face_size, work_size); }
  ScaleQ10 work_to_image() const { return ScaleQ10::Between(work_size, size); }

  // In work pixels, the least area of a region that counts: 75 at 320 x 240.
  int area_scale() const { return work_size.width * work_size.height * 75 / (320 * 240); }

  FbImage image = {};  // never NV21
  YccView ycc;
  Size size;
  Size face_size;
  Size work_size;
  bool faces_in_image_space = true;  // false when the caller gave a reduced copy

 private:
  bool chroma_swapped_ = false;
};

}  // namespace vxcam::beauty
