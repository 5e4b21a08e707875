// The camera's lane of the system trace.
#pragma once

namespace vxcam {

// False when the lane is not being recorded; the section must then not be ended.
[[nodiscard]] bool BeginTraceSection(const char* name);
void EndTraceSection();

}  // namespace vxcam
