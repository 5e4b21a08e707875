#include "examples/picture/in_place.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "examples/picture/descriptor_io.h"

namespace vxcam {
namespace {

// Takes the exclusive lock of `file`, saying through `waiting` where another holds it first. Where
// its filesystem has no locks, there is none to take.
bool Lock(int file, const std::function<void()>& waiting) {
  if (flock(file, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) {
    if (waiting) waiting();
    int locked;
    while ((locked = flock(file, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (locked == 0) return true;
  }
  return errno == ENOLCK || errno == EOPNOTSUPP;
}

// Gives `file` the room of `size` bytes, its length kept, so that writing them cannot run out of
// space. Where its filesystem gives no room ahead, there is nothing to give.
bool SetAsideRoom(int file, size_t size) {
  if (size == 0) return true;
  int given;
  while ((given = fallocate(file, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size))) != 0 &&
         errno == EINTR) {
  }
  return given == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
}

// Writes `content` over the start of `file`, in the room set aside, and then cuts what lies past
// it, counting what it wrote into `written`.
bool WriteOver(int file, std::span<const uint8_t> content, size_t* written) {
  return WriteWhole(file, content, written) &&
         ftruncate(file, static_cast<off_t>(content.size())) == 0;
}

}  // namespace

bool WriteInPlace(int file, std::span<const uint8_t> content, const std::function<void()>& waiting,
                  bool* cut_short) {
  struct stat kind;
  size_t written = 0;
  bool whole = false;
  if (fstat(file, &kind) == 0) {
    // A device or a FIFO is written as it comes.
    whole = S_ISREG(kind.st_mode) ? Lock(file, waiting) && SetAsideRoom(file, content.size()) &&
                                        WriteOver(file, content, &written)
                                  : WriteWhole(file, content, &written);
  }
  int cause = errno;
  // What follows a part of the new content is the old one's rest: it goes, so that the file holds
  // only what was written of the new.
  if (!whole && written > 0 && S_ISREG(kind.st_mode))
    (void)ftruncate(file, static_cast<off_t>(written));
  if (close(file) != 0 && whole) {
    whole = false;
    cause = errno;
  }
  *cut_short = !whole && written > 0;
  errno = cause;
  return whole;
}

}  // namespace vxcam
