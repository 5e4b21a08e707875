// Collects the log for as long as it lives, and keeps it off stderr. Each distinct line is kept
// once, with the number of times it was written, so that a test that is refused over and over,
// as a host may be, does not grow by every refusal's lines.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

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
    int count = 0;
    for (const auto& [line, times] : lines_) {
      if (line.find(text) != line.npos) count += times;
    }
    return count;
  }

  void Write(LogPriority, const char* tag, const char* text) override {
    const std::lock_guard lock(mutex_);
    ++lines_[std::string(tag) + ": " + text];
    written_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable written_;
  std::map<std::string, int, std::less<>> lines_;  // each line, with the times it was written
  LogSink* previous_;
};

}  // namespace vxcam::test
