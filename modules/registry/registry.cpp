// Makes modules by name.
#include <cstring>

#include "framework/core/trace_section.h"
#include "vxcam/camera_module.h"
#include "vxcam/eis_module.h"
#include "vxcam/face_beauty_module.h"
#include "vxcam/hdr_module.h"
#include "vxcam/jpeg_module.h"
#include "vxcam/motion_detection_module.h"
#include "vxcam/sensor_module.h"
#include "vxcam/service_module.h"
#include "vxcam/sfb_module.h"
#include "vxcam/still_denoise_module.h"
#include "vxcam/superphoto_module.h"
#include "vxcam/temp_module.h"
#include "vxcam/vfb_module.h"
#include "vxcam/watermark_module.h"

namespace {

// Maps a module's name to the function that makes it, through one constant table that is searched
// from the top. Adding a module takes a row here and the header that declares its constructor.
struct Registration {
  const char* name;
  camera_module_t* (*constructor)();
};

constexpr Registration kRegistry[] = {
    {"hdr", init_vx_hdr_module},
    {"sfb", init_vx_sfb_module},
    {"vfb", init_vx_vfb_module},
    {"superphoto", init_vx_superphoto_module},
    {"sensor", init_vx_sensor_module},
    {"eis", init_vx_eis_module},
    {"service", init_vx_service_module},
    {"still_denoise", init_vx_still_denoise_module},
    {"jpeg", init_vx_jpeg_module},
    {"motion_detection", init_vx_motion_detection_module},
    {"face_beauty", init_vx_face_beauty_module},
    {"watermark", init_vx_watermark_module},
    {"temp", init_vx_temp_module},
};

}  // namespace

camera_module_t* init_vx_camera_module(const char* name) {
  // Runs at every request, before the name is looked at, so an unknown name refreshes the switch
  // too.
  vxcam::RefreshTraceSwitch();
  for (const Registration& row : kRegistry) {
    // The whole name must match, case included: "sfb" finds its row, "SFB" finds none. A null name
    // never reaches strcmp.
    if (name && std::strcmp(name, row.name) == 0) return row.constructor();
  }
  // No row matched, or the name was null.
  return nullptr;
}
