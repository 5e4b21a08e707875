// The camera's lane of the system trace.
#pragma once

namespace vxcam {

// False when the lane is not being recorded; the section must then not be ended.
[[nodiscard]] bool BeginTraceSection(const char* name);
void EndTraceSection();

namespace trace_detail {
inline const bool* g_switch = nullptr;
}  // namespace trace_detail

// The switch that says whether sections are recorded, which the framework owns and sets from its
// property; until it is named, none are.
inline void NameTraceSwitch(const bool* on) {
  __atomic_store_n(&trace_detail::g_switch, on, __ATOMIC_RELAXED);
}
inline bool TraceSwitchOn() {
  const bool* on = __atomic_load_n(&trace_detail::g_switch, __ATOMIC_RELAXED);
  return on && __atomic_load_n(on, __ATOMIC_RELAXED);
}

// Marks a scope, such as an engine's stage, while sections are recorded.
class TraceScope {
 public:
  explicit TraceScope(const char* name) : open_(TraceSwitchOn() && BeginTraceSection(name)) {}
  TraceScope(const TraceScope&) = delete;
  ~TraceScope() {
    if (open_) EndTraceSection();
  }

 private:
  bool open_;
};

}  // namespace vxcam
