// Writing a program's output file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "examples/picture/draft.h"

namespace vxcam {

// A program's output, made ready before the work whose result it takes, so that a path that cannot
// be written is found before that work is spent: Open readies the draft, or opens the file to be
// written in place without cutting it, and Write then writes the content, once. Nothing named is
// made in the folder before Write, so a program that ends before it, as killed, leaves the old file
// as it was and no draft.
//
// A regular file, or a new one, is written whole or not at all, through a Draft renamed over it.
// So a hard link to the old file keeps the old content. A regular file that may not be written is
// refused. One whose folder takes no draft or keeps its names (append-only), whose owner, group,
// attributes or permissions the draft cannot be given, or that is a mount point or cannot be
// renamed over otherwise, is written in place, and so not whole: room for the new content
// is set aside before it is cut, so that a full disk leaves it as it was, but a failure as it is
// written leaves it cut short. It is held with an exclusive lock (flock) from before it is cut
// until its last byte is written, so that runs that race into it leave the whole content of one.
// Anything else, such as a device or a FIFO, is written in place. A symbolic link stays one, and
// what it leads to is written, in place where that has no name, as a file that was removed; a link
// to nothing is refused. So is a path that cannot be looked at, as one past the system's limit on a
// path's length, since what it names is unknown. Content that a regular file could not hold within
// the limit on a file's size (ulimit -f) is refused before the old file is touched. When Open or
// Write returns false, `error` says why.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Once. When it fails, nothing is left open or made.
  bool Open(const std::string& path, std::string* error = nullptr);
  // Where the file is written in place and another program holds its lock, Write calls `waiting`
  // before it waits for that program to release it.
  void OnWaitForLock(std::function<void()> waiting) { waiting_ = std::move(waiting); }
  // Once, after Open has succeeded.
  bool Write(std::span<const uint8_t> content, std::string* error = nullptr);
  // Whether a Write that failed left the file cut short, where it was written in place; otherwise
  // a failed Write leaves the old file as it was.
  bool cut_short() const { return cut_short_; }

 private:
  enum class State { kClosed, kDraft, kInPlace, kWritten };

  bool OpenThroughLink(std::string* error);
  bool OpenTarget(std::string* error);
  bool OpenNew(std::string* error);
  bool OpenExisting(std::string* error);
  bool OpenReplacement(const struct stat& old, std::string* error);
  bool OpenInPlace(std::string* error);
  bool WritesRegularFile() const;
  bool WriteInPlace(std::span<const uint8_t> content);

  State state_ = State::kClosed;
  std::string target_;  // the path that is renamed over or written in place
  Draft draft_;
  int file_ = -1;  // the file written in place, or replaced where its draft is made only by Write
  std::function<void()> waiting_;
  bool cut_short_ = false;
};

// Opens `path` as an OutputFile and writes `content` to it.
bool SaveFile(std::span<const uint8_t> content, const std::string& path,
              std::string* error = nullptr);

}  // namespace vxcam
