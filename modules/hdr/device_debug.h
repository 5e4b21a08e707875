// Hooks for tuning the device's HDR library on the phone.
#pragma once

#include <span>

#include "modules/hdr/device_libraries.h"

namespace vxcam {

// While "persist.camera.ashdr.debug" is not 0, properties override the tuning; its bit 0 saves the
// inputs in /data/ardebug, or else its bit 1 replaces their pixels with files from there: the
// `block_size` bytes of each from its luma's first row.
void RunDebugHooks(const ashdr_params_t& params, std::span<const ashdr_image_t> inputs,
                   uint32_t scanlines, uint64_t block_size);

}  // namespace vxcam
