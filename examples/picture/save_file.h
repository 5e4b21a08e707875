// Writing a program's output file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vxcam {

// A regular file, or a new one, is written whole or not at all: a draft of a name of its own is
// made beside it, given the old file's owner, group and permissions (a new one gets those that the
// umask leaves), and renamed over it. So a hard link to the old file keeps the old content. A
// regular file that may not be written is refused. One whose folder takes no draft, or whose owner
// and group the draft cannot be given, is written in place, and so not whole: a failure leaves it
// cut short. Anything else, such as a device or a FIFO, is written in place. A symbolic link stays
// one, and what it leads to is written, in place where that has no name, as a file that was
// removed; a link to nothing is refused. So is a path that cannot be looked at, as one past the
// system's limit on a path's length, since what it names is unknown. When it returns false,
// `error` says why.
bool SaveFile(std::span<const uint8_t> content, const std::string& path,
              std::string* error = nullptr);

// Lets every signal that would end the program by its default action, SIGKILL aside, first remove
// the draft that SaveFile is writing: the program still ends by the signal, and leaves the old file
// as it was. One that is ignored, or has a handler, is left so. A program that wants it calls this
// once, as it starts.
void RemoveDraftsOnInterrupt();

}  // namespace vxcam
