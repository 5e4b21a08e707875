// Stands in for the face-beauty library: it softens the luma, faces or not. It takes a frame's
// buffer for the address of its luma plane.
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
  const FB_plane_info& luma = info.planes[0];
  if (Report("process") || !frame_buffer) return;
  uint8_t* first = static_cast<uint8_t*>(frame_buffer) + luma.offset;
  Soften({first, int(luma.width), int(info.height), int(luma.stride)},
         vxcam::SaturateCast<uint8_t>(info.level * 32));
}

void FaceBeauty_Deinit(void* handle) {
  Report("deinit");
  delete static_cast<FB_Info*>(handle);
}
