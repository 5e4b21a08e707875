// Stands in for the face-beauty library: it softens both planes, faces or not. It finds each plane
// at the offset that it is told from the frame's buffer.
#include <new>

#include "engines/common/numeric.h"
#include "modules/face_beauty/face_beauty_library.h"
#include "standins/pixels.h"
#include "standins/report.h"

using namespace vxcam::standin;

// The handle is the latest FB_Info.
void* FaceBeauty_Init(FaceBeautyMode mode) {
  return Report("init %d", int(mode)) ? nullptr : new (std::nothrow) FB_Info();
}

void FaceBeauty_SetParameter(void* handle, FaceBeautyParameter kind, void* value) {
  if (kind == FaceBeautyParameter::kFaces) {
    const auto& faces = *static_cast<FB_face_detect_info*>(value);
    Report("faces %d last %d word %d", faces.face_count,
           faces.faces[kFaceBeautyMaxFaces - 1].bytes[0], faces.face_record_word);
  } else if (kind == FaceBeautyParameter::kSnapshotSetting) {
    Report("setting %d", *static_cast<uint32_t*>(value));
  } else {
    const FB_Info& info = *static_cast<FB_Info*>(handle) = *static_cast<FB_Info*>(value);
    Report("info %d level %g", int(kind), info.level);
  }
}

void FaceBeauty_Process(void* handle, void* frame_buffer) {
  const FB_Info& info = *static_cast<FB_Info*>(handle);
  if (Report("process") || !frame_buffer) return;
  const int strength = vxcam::SaturateCast<uint8_t>(info.level * 32);
  for (int i : {0, 1}) {
    const FB_plane_info& plane = info.planes[i];
    uint8_t* first = static_cast<uint8_t*>(frame_buffer) + plane.offset;
    Soften({first, int(plane.width), int(info.height >> i), int(plane.stride)}, strength, 1 + i);
  }
}

void FaceBeauty_Deinit(void* handle) {
  Report("deinit");
  delete static_cast<FB_Info*>(handle);
}
