// Writing a file in place: its new content over the old, under its own name.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace vxcam {

// Writes `content` over what `file` holds, and closes it. A regular file is held with an exclusive
// lock (flock) from before it is changed until its last byte is written, so that runs that race
// into it take turns and each writes it whole; where another program holds it, `waiting` is called,
// where it is set, before the wait. Where its filesystem has no locks, it is written without. Room
// for the content is set aside before the old content is touched, so that a full disk refuses it
// and leaves the file as it was; where the filesystem sets none aside, it is written as it comes.
// When it cannot be written, errno says why, and `cut_short` whether the file was left cut short
// after what was written of it, rather than as it was.
bool WriteInPlace(int file, std::span<const uint8_t> content, const std::function<void()>& waiting,
                  bool* cut_short);

}  // namespace vxcam
