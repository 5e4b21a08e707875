// Our declarations of the device's face-beauty library, lib_veltrix_facebeauty.so.
#pragma once

#include "vxcam/face_beauty_module.h"

enum class FaceBeautyMode : uint32_t { kPreview, kSnapshot };

enum class FaceBeautyParameter : uint32_t {
  kFaces,            // FB_face_detect_info
  kPreviewInfo,      // FB_Info
  kSnapshotInfo,     // FB_Info
  kSnapshotSetting,  // uint32_t
};

extern "C" {

// Null on failure.
VXCAM_EXPORT void* FaceBeauty_Init(FaceBeautyMode mode);
VXCAM_EXPORT void FaceBeauty_SetParameter(void* handle, FaceBeautyParameter kind, void* value);
VXCAM_EXPORT void FaceBeauty_Process(void* handle, void* frame_buffer);
VXCAM_EXPORT void FaceBeauty_Deinit(void* handle);
}
