// Collects the log for as long as it lives, and keeps it off stderr.
#pragma once

#include <algorithm>
#include <condition_variable>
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
    return CountLocked(text);
  }

  // False when there are not that many within a minute.
  bool Await(std::string_view text, int count = 1) const {
    std::unique_lock lock(mutex_);
    return written_.wait_for(lock, std::chrono::minutes(1),
                             [&] { return CountLocked(text) >= count; });
  }

  void Clear() {
    const std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  int CountLocked(std::string_view text) const {
    return int(
        std::ranges::count_if(lines_, [&](auto& line) { return line.find(text) != line.npos; }));
  }

  void Write(LogPriority, const char* tag, const char* text) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(std::string(tag) + ": " + text);
    written_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable written_;
  std::vector<std::string> lines_;
  LogSink* previous_;
};

}  // namespace vxcam::test
