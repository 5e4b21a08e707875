// Writing a file in place: its new content over the old, under its own name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vxcam {

// What Overwrite left of a file, and the step that failed where it is not whole.
struct Overwritten {
  enum Left {
    kWhole,      // the whole new content, and nothing past it
    kAsItWas,    // nothing of it changed
    kCutShort,   // a regular file holds `written` bytes of the new content, and nothing past them
    kOverPart,   // `written` bytes of the new content lie over the start of what it held, as on a
                 // block device, or in a regular file that cannot be cut
    kUnflushed,  // the whole new content as the system shows it, but its disk may hold only a part
                 // of it over what it held: the flush to the disk, or the close, failed
  };
  Left left = kAsItWas;
  // The step that failed, as a line names it before the file ("cannot lock"), or null.
  const char* failed = nullptr;
  // Why it failed, where errno cannot say: a cut that was reported done, but that the file's length
  // shows was not made; otherwise null.
  const char* why = nullptr;
  size_t written = 0;
};

// Writes `content` over what `file`, open for writing at its start, holds, and closes it; errno
// says why where it is not left whole. A regular file is held with both kinds of exclusive lock,
// flock's and a POSIX record lock over the whole file (as fcntl and lockf take), from before it is
// changed until its last byte is written, so that runs that race into it, and other programs that
// lock it either way, take turns and each writes it whole; where another program holds either,
// `waiting` is called, where it is set, before each wait. Where its filesystem has no
// locks, it is written without. A file that is sealed against being cut (a memfd's F_SEAL_SHRINK)
// where the content is shorter is refused untouched, and room for the content is set aside before
// the old content is touched, so that a full disk refuses it and leaves the file as it was; where
// the filesystem sets none aside, it is written as it comes. A failure as it is written cuts it to
// what was written, as the file shows it, however much the failed write reported; while it is
// written, so does a signal that ends the program (see TidyOutputOnEndingSignals). A file is cut
// as its length shows it: whole where the length is right, though a step that would have made it
// so reports a failure, and not, though the cut reports success, where the length is wrong. A
// regular file or a block device is whole only once it has been flushed to its disk and closed
// without an error, as a network filesystem reports a write-back that failed. Anything else, such
// as a character device or a FIFO, is written as it comes.
Overwritten Overwrite(int file, std::span<const uint8_t> content,
                      const std::function<void()>& waiting);

}  // namespace vxcam
