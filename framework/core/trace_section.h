// Marks a scope in the system trace while g_trace_enable is set.
#pragma once

namespace vxcam {

// Sets g_trace_enable from its property.
void RefreshTraceSwitch();

class TraceSection {
 public:
  explicit TraceSection(const char* name);
  TraceSection(const TraceSection&) = delete;
  ~TraceSection();

 private:
  bool open_;
};

}  // namespace vxcam
