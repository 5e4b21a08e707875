// The object behind FbBeautifierOps: it checks each call, prepares its image and hands it on.
#pragma once

#include "engines/beauty/context/retouch_context.h"

namespace vxcam::beauty {

class Beautifier : public FbBeautifier {
 public:
  Beautifier(FbHeap* heap, const Settings& settings);

  FbStatus SetParams(const FbParams* params) { return UnpackParams(params, &settings_); }

  FbStatus Process(const FbImage* face_image, const FbImage* image, Faces faces, FbResult** result,
                   Progress progress);
  FbStatus AnalyzeFaces(const FbImage* image, Faces faces, uint32_t* ranked_ids);
  FbStatus GetFaceResult(int id, FeatureMask* ready) const;
  FbStatus GetDefaultParams(const FbImage* image, Faces faces, FbParams* params);
  FbStatus ApplyTone(const FbImage* image, Faces faces, const FbToneLevels* levels);
  FbStatus ComputeTone(const FbImage* image, Faces faces, uint8_t* brightness, uint8_t* color);

  // For a new picture, whose face ids mean other faces.
  void ForgetFaces() { cache_.Clear(); }

  FbHeap* host_heap() const { return heap_.inner(); }

 private:
  FbStatus Retouch(const PreparedImage& picture, Faces faces, FbResult& result, Progress progress);

  LockedHeap heap_;
  Settings settings_;
  FaceCache cache_;
};

}  // namespace vxcam::beauty
