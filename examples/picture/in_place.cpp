#include "examples/picture/in_place.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "examples/picture/descriptor_io.h"
#include "examples/picture/ending_signals.h"

namespace vxcam {
namespace {

bool NoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL; }

// Takes one lock through `take`, which tries it, or waits for it where `wait` is set, calling
// `waiting` first where another program holds it. Where the filesystem has no such locks, there is
// none to take.
template <typename Take>
bool TakeLock(Take take, const std::function<void()>& waiting) {
  if (take(false) == 0) return true;
  if (errno == EWOULDBLOCK || errno == EAGAIN || errno == EACCES) {
    if (waiting) waiting();
    int locked;
    while ((locked = take(true)) != 0 && errno == EINTR) {
    }
    if (locked == 0) return true;
  }
  return NoLocks(errno);
}

// A POSIX record lock over the whole file, of the open file rather than of the process (so that
// closing another descriptor of the file does not drop it), or of the process where the system has
// none of the former.
int RecordLock(int file, bool wait) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (fcntl(file, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole) == 0) return 0;
  if (errno != EINVAL) return -1;
  whole.l_pid = 0;
  return fcntl(file, wait ? F_SETLKW : F_SETLK, &whole);
}

// Takes the exclusive locks of `file`, flock's and then the record lock, in that order in every
// run, so that two runs never hold one each.
bool Lock(int file, const std::function<void()>& waiting) {
  return TakeLock([file](bool wait) { return flock(file, wait ? LOCK_EX : LOCK_EX | LOCK_NB); },
                  waiting) &&
         TakeLock([file](bool wait) { return RecordLock(file, wait); }, waiting);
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

// Whether `file`, of `length` bytes, may be cut to `size`: a memfd sealed against shrinking may
// not, which would leave the old content's rest behind the new.
bool MayBeCut(int file, off_t length, size_t size) {
  const int seals = fcntl(file, F_GET_SEALS);
  if (seals < 0 || !(seals & F_SEAL_SHRINK) || length <= static_cast<off_t>(size)) return true;
  errno = EPERM;
  return false;
}

// Why a cut failed where ftruncate reported it done: the file's length says that it was not.
constexpr char kCutNotMade[] = "its file system reported it cut, but it was not";

// Cuts `file` to `size` bytes: whether its length, as fstat gives it, is now that, whatever
// ftruncate reported, as a file system may report a cut that it did not make, or a failure of one
// that it made. Where it is not, errno says why, or `why`, where given, is kCutNotMade where
// ftruncate said nothing.
bool CutTo(int file, size_t size, const char** why = nullptr) {
  const bool reported = ftruncate(file, static_cast<off_t>(size)) == 0;
  const int cause = errno;
  struct stat now;
  if (fstat(file, &now) == 0 && now.st_size == static_cast<off_t>(size)) return true;
  if (reported && why) *why = kCutNotMade;
  errno = cause;
  return false;
}

// Writes `content` over the start of the regular file `file`, locked and with room set aside, and
// cuts what lies past it.
Overwritten OverwriteRegular(int file, const struct stat& kind, std::span<const uint8_t> content,
                             const std::function<void()>& waiting) {
  Overwritten done;
  if (!Lock(file, waiting)) {
    done.failed = "cannot lock";
  } else if (!MayBeCut(file, kind.st_size, content.size())) {
    done.failed = "cannot truncate";
  } else if (!SetAsideRoom(file, content.size())) {
    done.failed = "cannot allocate room for";
  } else if (!WriteWhole(file, content, &done.written)) {
    done.failed = "error writing";
    // What follows a part of the new content is the old one's rest: it goes, so that the file
    // holds only what was written of the new. Where the file took all of it, though the write
    // reported a failure, it shows the new content, which may not be on its disk.
    const int cause = errno;
    if (done.written > 0) {
      if (!CutTo(file, done.written)) {
        done.left = Overwritten::kOverPart;
      } else {
        done.left =
            done.written == content.size() ? Overwritten::kUnflushed : Overwritten::kCutShort;
      }
    }
    errno = cause;
  } else if (CutTo(file, content.size(), &done.why)) {
    done.left = Overwritten::kWhole;
  } else {
    done.left = Overwritten::kOverPart;
    done.failed = "cannot truncate";
  }
  return done;
}

}  // namespace

Overwritten Overwrite(int file, std::span<const uint8_t> content,
                      const std::function<void()>& waiting) {
  Overwritten done;
  struct stat kind = {};
  if (fstat(file, &kind) != 0) {
    done.failed = "cannot stat";
  } else if (S_ISREG(kind.st_mode)) {
    WatchInPlace(file, content.size());
    done = OverwriteRegular(file, kind, content, waiting);
    // From here on the file holds the new content, and its descriptor goes: a signal says the one,
    // and cuts no file that takes the other's number.
    if (done.left == Overwritten::kWhole) OutputWhole();
    if (done.left == Overwritten::kWhole && !Flushed(file)) {
      done.left = Overwritten::kUnflushed;
      done.failed = "cannot flush";
    }
    WatchInPlace(-1);
  } else if (WriteWatched(file, content, &done.written)) {
    done.left = Overwritten::kWhole;
    if (S_ISBLK(kind.st_mode)) OutputWhole();
    if (S_ISBLK(kind.st_mode) && !Flushed(file)) {
      done.left = Overwritten::kUnflushed;
      done.failed = "cannot flush";
    }
  } else {
    done.failed = "error writing";
    // What a pipe or a character device took has gone to its reader; a block device keeps it.
    if (S_ISBLK(kind.st_mode) && done.written > 0) done.left = Overwritten::kOverPart;
  }
  const int cause = errno;
  // A network filesystem may report only now that the content did not reach its disk.
  const bool flushable = S_ISREG(kind.st_mode) || S_ISBLK(kind.st_mode);
  if (close(file) != 0 && errno != EINTR && flushable && done.left == Overwritten::kWhole) {
    done.left = Overwritten::kUnflushed;
    done.failed = "error closing";
    return done;
  }
  errno = cause;
  return done;
}

}  // namespace vxcam
