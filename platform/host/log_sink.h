// Lets a test listen to the log.
#pragma once

#include "platform/log.h"

namespace vxcam {

class LogSink {
 public:
  // Called for every line, from any thread, one line at a time.
  virtual void Write(LogPriority priority, const char* tag, const char* text) = 0;

 protected:
  ~LogSink() = default;
};

// Sends the log to `sink` in place of stderr; null restores stderr. Returns the previous sink.
LogSink* SetLogSink(LogSink* sink);

}  // namespace vxcam
