// Collects the log for as long as it lives, and keeps it off stderr.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/log_sink.h"

namespace vxcam::test {

class LogRecorder final : LogSink {
 public:
  LogRecorder() { previous_ = SetLogSink(this); }
  ~LogRecorder() { SetLogSink(previous_); }

  // The number of lines, each read as "tag: text", that contain `text`.
  int Count(std::string_view text) const {
    const std::lock_guard lock(mutex_);
    return int(
        std::ranges::count_if(lines_, [&](auto& line) { return line.find(text) != line.npos; }));
  }

  void Clear() {
    const std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  void Write(LogPriority, const char* tag, const char* text) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(std::string(tag) + ": " + text);
  }

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  LogSink* previous_;
};

}  // namespace vxcam::test
