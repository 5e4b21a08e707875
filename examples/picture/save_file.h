// Writing a program's output file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vxcam {

// A program's output, made ready before the work whose result it takes, so that a path that cannot
// be written is found before that work is spent: Open makes the draft, or opens the file to be
// written in place without cutting it, and Write then writes the content, once. One destroyed, or
// a program that exits, before Write has written it removes the draft, and leaves the old file as
// it was.
//
// A regular file, or a new one, is written whole or not at all: a draft of a name of its own is
// made beside it, given the old file's owner, group, permissions and extended attributes (its
// access list among them), and renamed over it. So a hard link to the old file keeps the old
// content. A new file is made as any tool makes one, with the permissions that the umask or the
// folder's default access list leaves. A regular file that may not be written is refused. One whose
// folder takes no draft, whose owner, group or attributes the draft cannot be given, or that is a
// mount point, is written in place, and so not whole: a failure as it is written leaves it cut
// short, though one before Write leaves it as it was. It is held
// with an exclusive lock (flock) from before it is cut until its last byte is written, so that runs
// that race into it leave the whole content of one. Anything else, such as a device or a FIFO, is
// written in place. A symbolic link stays one, and what it leads to is written, in place where that
// has no name, as a file that was removed; a link to nothing is refused. So is a path that cannot
// be looked at, as one past the system's limit on a path's length, since what it names is unknown.
// When Open or Write returns false, `error` says why.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Once. When it fails, nothing is left open or made.
  bool Open(const std::string& path, std::string* error = nullptr);
  // Once, after Open has succeeded.
  bool Write(std::span<const uint8_t> content, std::string* error = nullptr);

  // Where a draft lies: the folder that it is made in, open while the draft exists, and its name
  // there. The handler of the ending signals reads it.
  struct Draft {
    int folder = -1;
    char name[sizeof(".vxcam.XXXXXX")] = ".vxcam.XXXXXX";
  };

 private:
  enum class State { kClosed, kDraft, kInPlace, kWritten };

  State state_ = State::kClosed;
  std::string target_;  // the path that is renamed over or written in place
  Draft draft_;
  int file_ = -1;  // the draft, or the file written in place
};

// Opens `path` as an OutputFile and writes `content` to it.
bool SaveFile(std::span<const uint8_t> content, const std::string& path,
              std::string* error = nullptr);

// Lets every signal that would end the program by its default action, SIGKILL aside, first remove
// the draft that an OutputFile holds: the program still ends by the signal, and leaves the old file
// as it was. One that is ignored, or has a handler, is left so. A program that wants it calls this
// once, as it starts.
void RemoveDraftsOnInterrupt();

}  // namespace vxcam
