// The system log.
#pragma once

namespace vxcam {

enum class LogPriority { kVerbose = 2, kDebug, kInfo, kWarning, kError };

[[gnu::format(printf, 3, 4)]] void Log(LogPriority priority, const char* tag, const char* format,
                                       ...);

}  // namespace vxcam

// These write under the `kLogTag` that is in scope.
#define VX_LOGV(...) ::vxcam::Log(::vxcam::LogPriority::kVerbose, kLogTag, __VA_ARGS__)
#define VX_LOGD(...) ::vxcam::Log(::vxcam::LogPriority::kDebug, kLogTag, __VA_ARGS__)
#define VX_LOGI(...) ::vxcam::Log(::vxcam::LogPriority::kInfo, kLogTag, __VA_ARGS__)
#define VX_LOGW(...) ::vxcam::Log(::vxcam::LogPriority::kWarning, kLogTag, __VA_ARGS__)
#define VX_LOGE(...) ::vxcam::Log(::vxcam::LogPriority::kError, kLogTag, __VA_ARGS__)
