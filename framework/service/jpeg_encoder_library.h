// Our declarations of the device's JPEG encoder, libmmjpeg_interface.so.
#pragma once

#include "vxcam/jpeg_module.h"

extern "C" {

// Either result may be null, which means no buffer.
VXCAM_EXPORT void get_jpeg_buffer(uint32_t size, void** buffer, void** handle);

// Takes back a buffer that will not be encoded.
VXCAM_EXPORT void release_jpeg_buffer(void* handle);

// Encodes NV21 whose chroma starts at frame + stride * scanlines, calls `callback` once on a thread
// of its choice, and takes the buffer back.
VXCAM_EXPORT void encode_to_jpeg(uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride,
                                 uint32_t scanlines, jpeg_callback_t callback, void* user_data,
                                 uint32_t rotation, uint32_t quality, uint8_t* exif,
                                 uint8_t* extra_exif, uint8_t mobicat, uint8_t* debug_params,
                                 uint8_t* metadata, uint32_t thumbnail_width,
                                 uint32_t thumbnail_height, void* handle);
}
