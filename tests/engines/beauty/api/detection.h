// The start of every road through the engine.
#pragma once

#include "examples/picture/picture.h"
#include "vxcam/beauty.h"

namespace vxcam::beauty {

// An engine with the faces that it has found in a picture.
struct Detection {
  Detection(FbHeap* heap, Picture& picture) : image(picture.image()) {
    status = SfbEngineCreate2(heap, &engine);
    if (status == kFbOk) status = engine->ops->detect_faces(engine, &image, &faces, &count);
  }
  ~Detection() {
    if (!engine) return;
    engine->ops->free_faces(engine, faces, count);
    engine->ops->destroy(engine);
  }

  const FbImage image;
  FbStatus status;
  SfbEngine* engine = nullptr;
  SfbFace* faces = nullptr;
  int32_t count = 0;
};

}  // namespace vxcam::beauty
