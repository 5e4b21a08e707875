// Warnings and errors go to stderr; with VXCAM_VERBOSE in the environment every line does, and
// otherwise with VXCAM_QUIET none does.
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/host/log_sink.h"

namespace vxcam {
namespace {

std::mutex g_mutex;
LogSink* g_sink = nullptr;

}  // namespace

LogSink* SetLogSink(LogSink* sink) {
  const std::lock_guard lock(g_mutex);
  return std::exchange(g_sink, sink);
}

void Log(LogPriority priority, const char* tag, const char* format, ...) {
  static const bool verbose = std::getenv("VXCAM_VERBOSE") != nullptr;
  static const bool quiet = !verbose && std::getenv("VXCAM_QUIET") != nullptr;
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);

  const std::lock_guard lock(g_mutex);
  if (g_sink) {
    g_sink->Write(priority, tag, text);
  } else if (verbose || (!quiet && priority >= LogPriority::kWarning)) {
    std::fprintf(stderr, "%c/%s: %s\n", "??VDIWE"[static_cast<int>(priority)], tag, text);
  }
}

}  // namespace vxcam
