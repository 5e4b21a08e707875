// Warnings and errors go to stderr; with VXCAM_VERBOSE set to a true value (1, true, yes or on, in
// any case) every line does, and otherwise with VXCAM_QUIET none does.
#include "platform/log.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/host/log_sink.h"

namespace vxcam {
namespace {

std::mutex g_mutex;
LogSink* g_sink = nullptr;

// Whether an environment variable's value is 1, true, yes or on, in any case. Unset, empty, 0 and
// every other word are false.
bool IsTrue(const char* value) {
  const auto same = [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; };
  const std::string_view text = value ? value : "";
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{"1", "true", "yes", "on"},
      [&](std::string_view yes) { return std::ranges::equal(text, yes, same); });
}

}  // namespace

LogSink* SetLogSink(LogSink* sink) {
  const std::lock_guard lock(g_mutex);
  return std::exchange(g_sink, sink);
}

void Log(LogPriority priority, const char* tag, const char* format, ...) {
  static const bool verbose = IsTrue(std::getenv("VXCAM_VERBOSE"));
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
