// Our declarations of the device's gyro stabiliser, libmms_hal_vstab.so.
#pragma once

#include "vxcam/eis_module.h"

extern "C" {

VXCAM_EXPORT void VStabInitialize(int camera, const char* tuning_file);

// `*output` becomes the frame that holds the result, or null when the frame is dropped.
// `output_time` gets the result's seconds and nanoseconds.
VXCAM_EXPORT void VStabProcessFrame(int camera, uint32_t frame_word, void* frame_buffer,
                                    eis_host_frame_t* frame, uint32_t seconds, uint32_t nanoseconds,
                                    uint32_t value_a, uint32_t value_b, eis_host_frame_t** output,
                                    uint32_t output_time[2]);

// One gyroscope sample, in three words that only the library reads.
VXCAM_EXPORT void VStabProcessGyro(int camera, uintptr_t first, uintptr_t second, uintptr_t third);

VXCAM_EXPORT void VStabDeinitialize(int camera);
}
