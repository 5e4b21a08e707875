// Writing a program's output file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "examples/picture/draft.h"

namespace vxcam {

// A program's output, made ready before the work whose result it takes, so that a path that cannot
// be written is found before that work is spent. Open looks at what the path names and gives one
// plan for it, with every reason for it found there; Write then writes the content, once, through
// that plan's one writer, and gives one result. Nothing named is made in the folder before Write,
// so a program that ends before it, as killed, leaves the old file as it was and no draft.
//
// The plans, and what chooses each:
// - A stream: a name of the file that standard output or standard error has open, as /dev/stdout,
//   or a file that a shell's > or >> opened, and OpenStream's descriptor, are written through that
//   descriptor where it stands, so that > and >> keep their meaning. A descriptor that cannot be
//   written, as one closed, or open only for reading, is refused at once.
// - Replace: a regular file, or a new one, is written whole or not at all, through a Draft renamed
//   over it, so a hard link to the old file keeps the old content. A regular file that may not be
//   written is refused, as cp refuses it.
// - In place: a regular file whose folder takes no draft or keeps its names (append-only), whose
//   owner, group, attributes, flags or permissions the draft cannot be given, or that is a mount
//   point or cannot be renamed over otherwise (CallsForInPlace: found as the draft is named or
//   renamed, the file being held open since Open for it); a new file in a folder that keeps its
//   names where the filesystem makes no file without a name; and anything else, as a device or a
//   FIFO. A regular file is then written from its start as WriteInPlace writes it, and so not
//   whole: room for the new content is set aside before it is cut, so that a full disk leaves it as
//   it was, but a failure as it is written leaves it cut short. It is held with the exclusive locks
//   from before it is cut until its last byte is written, so that runs that race into it leave the
//   whole content of one. One that another program holds a lease on is waited for as a lock is.
//
// A symbolic link stays one, and what it leads to is written: the file it stands for, found by the
// file and not by the link's text, and written in place through the link where that has no name, as
// a file that was removed; a link to nothing is refused. So is a path that cannot be looked at, as
// one past the system's limit on a path's length, since what it names is unknown. Content that a
// regular file could not hold within the limit on a file's size (ulimit -f), counted from where it
// would start there, is refused before anything is touched, whatever the plan.
class OutputFile {
 public:
  enum class Plan { kNone, kStream, kReplace, kInPlace };
  // What Write left.
  enum class Result {
    kWritten,    // the whole content
    kUntouched,  // no file changed: the old one, where there was one, is as it was (what a pipe or
                 // a device took of the content has gone to its reader)
    kCutShort,   // a regular file holds a part of the new content, the old one lost
  };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the file is written in place and another program holds its lock or a lease on it, Open
  // or Write calls `waiting` before it waits for that program to release it. Before Open.
  void OnWaitForLock(std::function<void()> waiting) { waiting_ = std::move(waiting); }
  // Once, Open or OpenStream. When it fails, nothing is left open or made, and `error` says why.
  bool Open(const std::string& path, std::string* error = nullptr);
  bool OpenStream(int descriptor, std::string* error = nullptr);
  Plan plan() const { return plan_; }
  // Whether `descriptor` has open the file that the output writes, where anything else said
  // through it would land in the content. Between Open and Write.
  bool Shares(int descriptor) const;
  // Once, after Open has succeeded; `error` says why where the content is not written. Nothing is
  // allocated once the content is touched, for the reason too where `error` has room for it.
  Result Write(std::span<const uint8_t> content, std::string* error = nullptr);

 private:
  bool OpenRegular(const std::string& target, std::string* error);
  bool OpenNew(const std::string& target, std::string* error);
  bool OpenInPlace(const std::string& target, bool regular, std::string* error);
  bool StartsInRegularFile(uint64_t* offset) const;
  Result WriteReplacing(std::span<const uint8_t> content);
  Result WriteInPlace(std::span<const uint8_t> content);
  Result WriteStream(std::span<const uint8_t> content);
  Result Finish(Result result, std::string_view why, std::string* error);

  Plan plan_ = Plan::kNone;
  std::string target_;  // the path that is renamed over or written in place
  Draft draft_;
  // The descriptor written in place or through, or the old file that a draft replaces, held for
  // the draft to take its attributes or to be written in place where it cannot be renamed over;
  // -1 for a new file.
  int file_ = -1;
  struct stat identity_ = {};  // of `file_`, where it is open
  std::function<void()> waiting_;
};

// Opens `path` as an OutputFile and writes `content` to it: whether it wrote it whole.
bool SaveFile(std::span<const uint8_t> content, const std::string& path,
              std::string* error = nullptr);

}  // namespace vxcam
