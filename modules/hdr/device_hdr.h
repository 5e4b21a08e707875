// The HDR type that the device's own library serves.
#pragma once

#include "platform/shared_library.h"
#include "vxcam/hdr_module.h"

namespace vxcam {

// Opens the libraries at the first call that finds them, and keeps them. Calls return the event's
// result.
class DeviceHdr {
 public:
  // When the library cannot merge the burst, the output gets the reference frame's picture.
  int process_image_analyzed_arcsoft(const hdr_burst_t& burst);
  int analyze_image_arcsoft(const hdr_analysis_t& analysis);

 private:
  bool Load(const char* caller);

  SharedLibrary hdr_library_;
  SharedLibrary memory_library_;
};

}  // namespace vxcam
