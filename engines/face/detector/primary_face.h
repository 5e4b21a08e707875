// Chooses the face that the picture is most likely about.
#pragma once

#include "engines/face/detector/face.h"

namespace vxcam::face {

class PrimaryFace {
 public:
  // The next choice is made without regard to the last.
  void Forget();

  // Prefers a central, large and clear face. While the number of faces stays the same, another
  // face takes over only after it has been the best for 20 frames running.
  void Select(FaceList& faces, uint32_t face_count, int frame_width, int frame_height);

  // Null when there is none.
  Face* Find(FaceList& faces) const;

 private:
  static constexpr int kPatience = 20;

  uint32_t id_ = 0;
  uint32_t face_count_ = 0;
  int countdown_ = kPatience;
};

}  // namespace vxcam::face
