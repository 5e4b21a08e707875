// Debug dumps of frames.
#pragma once

#include "vxcam/camera_image.h"

namespace vxcam {

// While `property` is not 0, writes /data/misc/camera/PREFIX_TAG_INDEX_WxH_EXTRA.yuv. The prefix
// may come straight from a host's record: it needs no terminator and cannot steer the path.
void vx_module_dump_frame(const char* prefix, const char* tag, int index,
                          const camera_image_t* frame, const char* property);

// Writes both planes without their padding. False when the file cannot be opened or written.
[[nodiscard]] bool WriteFrameFile(const char* device_path, const camera_image_t& frame);

// Writes `size` bytes as they lie in memory, and logs a failure.
void DumpBytes(const char* device_path, const uint8_t* bytes, size_t size);

}  // namespace vxcam
