// Writing a program's output file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "examples/picture/draft.h"

namespace vxcam {

// A program's output, made ready before the work whose result it takes, so that a path that cannot
// be written is found before that work is spent. Open looks at what the path names and gives the
// plan, with its reason; Write then carries it out, once, and gives one result. Nothing named is
// made in the folder before Write, so a program that ends before it leaves the old file as it was.
//
// The rule: a descriptor's file is written through the descriptor; a file that a draft can stand
// for in every way is replaced whole; anything else is written in place. So:
// - Stream: OpenStream's descriptor, a name of a descriptor of this program (/dev/fd/N,
//   /proc/self/fd/N, /dev/stdout), and a name of the file that standard output or error has open
//   for writing are written through that descriptor where it stood at Open, as a shell's >, >> or
//   <> left it, and not cut. A descriptor that cannot be written, as one closed or open only for
//   reading, is refused at once.
// - Replace: a regular file, or a new one, is written through a Draft that takes its name only
//   once whole, so that a hard link to the old file keeps the old content, where its folder takes a
//   draft that can be all that the old file is.
// - In place: everything else is written from its start over what it holds, as Overwrite writes
//   it, and so not whole: a device, a FIFO, a file with no name, a regular file that no draft can
//   stand for, and a new file in a folder that keeps its names where no draft without a name can
//   be made, which is made only then. A replacement turns into this only where Write, making a
//   named draft, finds its name or rename refused (CallsForInPlace), or finds that it cannot be
//   all that the old file is; the old file is held open since Open for it.
// A regular file that may not be written is refused, as cp refuses it, whatever the plan. A link is
// written through, to the file that it leads to; one to nothing is refused, as is a path that
// cannot be looked at, since what it names is unknown. Content that a regular file could not hold
// within the limit on a file's size (ulimit -f), counted from where it would start there, is
// refused before anything is touched.
class OutputFile {
 public:
  // More than the words of any line of Write's but the name and the path.
  static constexpr size_t kRoomForWords = 1024;

  enum class How { kNone, kStream, kReplace, kInPlace };
  // What chose the plan.
  enum class Reason {
    kNone,
    kDescriptor,          // a stream: a descriptor, by number or as its file
    kDraftFits,           // replace: the folder takes a draft that can be all that the file is
    kNotRegular,          // in place: a device, a FIFO, or a socket
    kNoName,              // in place: a link leads to a file that has no name, as one removed
    kFolderKeepsNames,    // in place: the folder is append-only or immutable
    kFolderRefusesDraft,  // in place: the folder takes no draft of the file (CallsForInPlace)
    kDraftUnlike,         // in place: a draft cannot have the file's owner, attributes or flags
    kRenameRefused,       // in place: found only as Write named or renamed the draft
  };
  struct Plan {
    How how = How::kNone;
    Reason reason = Reason::kNone;
    explicit operator bool() const { return how != How::kNone; }
  };
  // What Write left.
  enum class Result {
    kWritten,    // the whole content
    kUntouched,  // no file changed: the old one, where there was one, is as it was (what a pipe or
                 // a character device took of the content has gone to its reader)
    kCutShort,   // a file or a block device holds a part of the new content, or a file holds the
                 // new content before the old content's rest, or a new file is left empty; the
                 // old content is lost
    kUnflushed,  // the file shows the whole new content, but the system could not say that it
                 // reached its disk: after a power cut it may hold the old content, or a part of
                 // the new over it, or, for a new file, nothing
    kKept,       // a rename that reported a failure left the name holding what is not known, and
                 // the whole new content is kept under the draft's name, which the line gives
  };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The name that a failure's line gives the output; the path, where it is not set. Before Open.
  void Name(std::string name) { name_ = std::move(name); }
  // Where the file is written in place and another program holds its lock or a lease on it, Open
  // or Write calls `waiting`, once, before it first waits for that program. Before Open.
  void OnWaitForLock(std::function<void()> waiting) { waiting_ = std::move(waiting); }
  // Once, Open or OpenStream. When it fails, nothing is left open or made, and `error` is the line
  // that names the step that failed, as "cannot open out.jpg for writing: Permission denied".
  Plan Open(const std::string& path, std::string* error = nullptr);
  Plan OpenStream(int descriptor, std::string* error = nullptr);
  const Plan& plan() const { return plan_; }
  // Whether `descriptor` has open, or may have open, the file that the output writes, where
  // anything else said through it would land in the content. Between Open and Write.
  bool Shares(int descriptor) const;
  // Once, after Open has succeeded; where the content is not written whole, `error` is the line
  // that names the step that failed and, where a file changed, what it holds. The content is
  // written only once the system has said that it is on its disk: a regular file or a block device
  // written in place or through a stream is flushed and its close checked, and a folder into which
  // a draft took its name is flushed where its filesystem lets it be. Nothing is allocated once
  // the content is touched, nor for the line where `error` has room for it.
  Result Write(std::span<const uint8_t> content, std::string* error = nullptr);
  // The room that Write's line takes at most, for `error` to be given before Write, so that the
  // line needs no allocation: the name and the path are among its words, of whatever length. After
  // Open.
  size_t RoomForLine() const { return kRoomForWords + name_.size() + target_.size(); }
  // Why Write wrote a regular file in place, as a line says it after "in place, as" ("its folder
  // keeps its names"); null where it did not, and for a device or a FIFO, which nothing replaces.
  const char* InPlaceBecause() const { return in_place_because_; }

 private:
  Plan OpenRegular(const std::string& target, std::string* error);
  Plan OpenNew(const std::string& target, std::string* error);
  Plan OpenInPlace(const std::string& target, Reason reason, std::string* error);
  Plan TurnInPlace(Reason reason, std::string* error);
  Plan Refuse(const char* step, std::string* error, const char* why = nullptr);
  int OpenRegularFile(const std::string& target, int access);
  void Waiting();
  bool StartsInRegularFile(uint64_t* offset) const;
  Result WriteReplacing(std::span<const uint8_t> content, std::string* error);
  Result WriteInPlace(std::span<const uint8_t> content, std::string* error);
  Result WriteStream(std::span<const uint8_t> content, std::string* error);
  Result Fail(Result result, const char* step, std::initializer_list<std::string_view> why,
              std::string* error);
  void Close();

  Plan plan_;
  std::string name_;
  std::string target_;  // the path that is renamed over or written in place
  Draft draft_;
  // The descriptor written in place or through, or the old file that a draft replaces, held for
  // the draft to take its attributes, or to be written in place where it cannot be renamed over
  // (open only for reading, then, where it can be, so that a reader's lease on it is not broken
  // while nothing is written to it); -1 for a new file.
  int file_ = -1;
  bool writable_ = false;      // whether `file_` is open for writing
  struct stat identity_ = {};  // of `file_`, where it is open
  // Where a stream that can seek, and does not append, stood at Open: it is written there, though
  // reading an input through the same open file, as standard input of <> may be, has moved it.
  off_t stream_start_ = -1;
  std::function<void()> waiting_;
  bool waited_ = false;
  const char* in_place_because_ = nullptr;
};

// Opens `path` as an OutputFile and writes `content` to it: whether it wrote it whole.
bool SaveFile(std::span<const uint8_t> content, const std::string& path,
              std::string* error = nullptr);

}  // namespace vxcam
