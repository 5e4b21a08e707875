// Our declaration of the device's watermark library, lib_veltrix_watermark.so.
#pragma once

#include "vxcam/watermark_module.h"

// Has drawn into the frame's planes when it returns.
extern "C" VXCAM_EXPORT void vx_watermark(wm_frame_info* info);
