// Writing a file in place: its new content over the old, under its own name.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace vxcam {

// Writes `content` over what `file`, open for writing at its start, holds, and closes it. A regular
// file is held with both kinds of exclusive lock, flock's and a POSIX record lock over the whole
// file (as fcntl and lockf take), from before it is changed until its last byte is written, so that
// runs that race into it, and other programs that lock it either way, take turns and each writes it
// whole; where another program holds one, `waiting` is called, where it is set, before the wait.
// Where its filesystem has no locks, it is written without. Room for the content is set aside
// before the old content is touched, so that a full disk refuses it and leaves the file as it was;
// where the filesystem sets none aside, it is written as it comes. While it is written, a signal
// that ends the program cuts it to what was written (see TidyOutputOnEndingSignals). Anything else,
// such as a device or a FIFO, is written as it comes. When it cannot be written, errno says why,
// and `cut_short` whether a regular file was left cut short after what was written of it, rather
// than as it was.
bool WriteInPlace(int file, std::span<const uint8_t> content, const std::function<void()>& waiting,
                  bool* cut_short);

}  // namespace vxcam
