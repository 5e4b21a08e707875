// What the pipeline hands to each feature's stage: FbStatus Stage(const RetouchContext&).
#pragma once

#include "engines/beauty/context/face_cache.h"
#include "engines/beauty/context/faces.h"

namespace vxcam::beauty {

// A face that the pipeline has accepted.
struct FbFaceWork {
  // Whether make-up that follows the landmarks can be drawn.
  bool TakesMakeup() const { return landmarks_plausible && HasEyes(face); }

  FbFace face = {};       // rectangles in face coordinates; its landmarks are those below
  FbRect work_rect = {};  // face.rect in work coordinates
  // In image coordinates: the caller's points, and further slots that stages derive from them.
  std::array<FbPoint, kFbLandmarkSlots> landmarks = {};
  bool landmarks_plausible = false;
  const FbFaceCache* analysis = nullptr;  // null when the face has none
};

class Progress {
 public:
  enum Stage { kStart, kAdvance, kEnd };

  Progress() = default;
  Progress(FbProgressFn report, void* user) : report_(report), user_(user) {}

  // False when the host wants the call to stop.
  [[nodiscard]] bool Report(Stage stage, int value) const {
    return !report_ || report_(user_, stage, value) == 0;
  }

 private:
  FbProgressFn report_ = nullptr;
  void* user_ = nullptr;
};

// Stages change the image and the derived landmark slots, and keep everything else to themselves.
struct RetouchContext {
  // The first face with the largest area, and with the longest side; null without faces.
  const FbFaceWork* LargestFace() const { return FaceWithMost(Area); }
  const FbFaceWork* LongestFace() const { return FaceWithMost(LongerSide); }

  template <typename Measure>
  const FbFaceWork* FaceWithMost(Measure measure) const {
    const auto of_record = [&](const FbFaceWork& record) { return measure(record.face.rect); };
    return faces.empty() ? nullptr : &*std::ranges::max_element(faces, {}, of_record);
  }

  FbHeap* heap;  // safe to use from several threads
  const Settings& settings;
  const PreparedImage& picture;
  std::span<FbFaceWork> faces;
  Faces given_faces;  // as the caller passed them, those too small to accept included
  Progress progress = {};
  std::span<const FbFaceCache> analyses = {};  // of every known face, in this call or not
};

}  // namespace vxcam::beauty
