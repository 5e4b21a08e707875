#include "framework/core/trace_section.h"

#include "platform/properties.h"
#include "platform/trace.h"
#include "vxcam/camera_module.h"

// A plain bool for the host's sake; we only touch it atomically.
bool g_trace_enable = false;

namespace vxcam {

void RefreshTraceSwitch() {
  __atomic_store_n(&g_trace_enable, get_prop("persist.camera.trace", "0") != 0, __ATOMIC_RELAXED);
  NameTraceSwitch(&g_trace_enable);  // the engines' stages follow it
}

TraceSection::TraceSection(const char* name)
    : open_(__atomic_load_n(&g_trace_enable, __ATOMIC_RELAXED) && BeginTraceSection(name)) {}

TraceSection::~TraceSection() {
  if (open_) EndTraceSection();
}

}  // namespace vxcam
