// The system properties.
#pragma once

namespace vxcam {

struct PropertyValue {
  char text[92];
};

// `fallback` when the property is unset. Off the device, "persist.camera.trace" is the environment
// variable VXCAM_PERSIST_CAMERA_TRACE, and so on.
PropertyValue GetProperty(const char* key, const char* fallback);

// The property's decimal value; 0 when it is not a number.
int get_prop(const char* key, const char* fallback);

}  // namespace vxcam
