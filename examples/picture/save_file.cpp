#include "examples/picture/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "examples/picture/descriptor_io.h"
#include "examples/picture/in_place.h"

namespace vxcam {
namespace {

using Plan = OutputFile::Plan;
using Result = OutputFile::Result;

bool Refuse(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

bool Refuse(std::string* error) { return Refuse(error, std::strerror(errno)); }

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Where a link that leads to the regular file `file` names it: the path that it resolves to, where
// that path names the same file. It need not, where the text that the link leads through is not
// the file's name: one under /proc/self/fd of a file that was removed reads as its old name with
// " (deleted)" behind it, which another file may have. Empty where the file has no such name, and
// false, with errno set, where the path cannot be resolved.
bool NameThroughLink(const std::string& path, const struct stat& file, std::string* name) {
  char* const resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return errno == ENOENT;
  struct stat named;
  if (stat(resolved, &named) == 0 && SameFile(named, file)) *name = resolved;
  std::free(resolved);
  return true;
}

}  // namespace

OutputFile::~OutputFile() {
  if (file_ >= 0) close(file_);
}

// The one place where the plan is chosen; OpenRegular and OpenNew finish it with the draft's word.
bool OutputFile::Open(const std::string& path, std::string* error) {
  struct stat named;
  const bool found = stat(path.c_str(), &named) == 0;
  const int looked = errno;
  // A name of the file that a standard stream has open is written through it, so that a shell's >
  // and >> keep their meaning: a new file renamed over it would take the place of all that it held,
  // and leave the runs after it writing to a file that was removed.
  for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open;
    if (found && fstat(standard, &open) == 0 && SameFile(named, open))
      return OpenStream(standard, error);
  }
  std::string target = path;
  struct stat link;
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // What a link to nothing should make of its name is a guess, so it is not written through.
    if (!found)
      return Refuse(error, looked == ENOENT ? "it is a link to nothing" : std::strerror(looked));
    // A link to a pipe, or to a file that was removed, leads to nothing with a name: it is written
    // in place through the link.
    std::string name;
    if (S_ISREG(named.st_mode) && !NameThroughLink(path, named, &name)) return Refuse(error);
    if (name.empty()) return OpenInPlace(path, S_ISREG(named.st_mode), error);
    target = name;
  } else if (!found) {
    // Where the path cannot be looked at, as past the system's limit on its length, what it names
    // is unknown: a new file renamed over it could replace a link, a FIFO or a file of other
    // permissions.
    errno = looked;
    return looked == ENOENT ? OpenNew(path, error) : Refuse(error);
  }
  return S_ISREG(named.st_mode) ? OpenRegular(target, error) : OpenInPlace(target, false, error);
}

bool OutputFile::OpenStream(int descriptor, std::string* error) {
  // One that is closed, held by a place that takes nothing (O_PATH), or open only for reading would
  // fail only once the work is done.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0) return Refuse(error);
  if ((flags & O_PATH) || (flags & O_ACCMODE) == O_RDONLY)
    return Refuse(error, std::strerror(EBADF));
  // Its own descriptor of the open file, so that the program may put another in its place.
  file_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (file_ < 0 || fstat(file_, &identity_) != 0) return Refuse(error);
  plan_ = Plan::kStream;
  return true;
}

// A regular file that may not be written is refused, as it is where it is written in place, though
// its folder may take a draft. The old file stays open until Write, for a draft that is made only
// then to take its attributes, or to be written in place where it cannot be renamed over.
bool OutputFile::OpenRegular(const std::string& target, std::string* error) {
  if (!OpenInPlace(target, true, error)) return false;
  if (!S_ISREG(identity_.st_mode)) return true;
  switch (draft_.Prepare(target, &identity_, file_)) {
    case Draft::Made::kReady:
      plan_ = Plan::kReplace;
      return true;
    case Draft::Made::kWriteInPlace:
      return true;
    case Draft::Made::kFailed:
      break;
  }
  const int cause = errno;
  close(std::exchange(file_, -1));
  plan_ = Plan::kNone;
  errno = cause;
  return Refuse(error);
}

// A new file in a folder that keeps its names, where no draft can be renamed, is made only as it is
// written, as a shell's > makes it.
bool OutputFile::OpenNew(const std::string& target, std::string* error) {
  target_ = target;
  switch (draft_.Prepare(target, nullptr, -1)) {
    case Draft::Made::kReady:
      plan_ = Plan::kReplace;
      return true;
    case Draft::Made::kWriteInPlace:
      plan_ = Plan::kInPlace;
      return true;
    case Draft::Made::kFailed:
      break;
  }
  return Refuse(error);
}

// Without O_CREAT, which a sticky folder may refuse for a file of another user, nor O_TRUNC: it is
// cut only as it is written. A regular file is opened without waiting, so that a lease that another
// program holds on it, which the opening breaks, is said before it is waited for.
bool OutputFile::OpenInPlace(const std::string& target, bool regular, std::string* error) {
  target_ = target;
  file_ = open(target.c_str(), O_WRONLY | O_CLOEXEC | (regular ? O_NONBLOCK : 0));
  if (file_ < 0 && regular && errno == EWOULDBLOCK) {
    if (waiting_) waiting_();
    while ((file_ = open(target.c_str(), O_WRONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
  }
  if (file_ < 0) return Refuse(error);
  if (regular) fcntl(file_, F_SETFL, fcntl(file_, F_GETFL) & ~O_NONBLOCK);
  if (fstat(file_, &identity_) != 0) {
    const int cause = errno;
    close(std::exchange(file_, -1));
    errno = cause;
    return Refuse(error);
  }
  plan_ = Plan::kInPlace;
  return true;
}

bool OutputFile::Shares(int descriptor) const {
  struct stat open;
  return file_ >= 0 && plan_ != Plan::kReplace && fstat(descriptor, &open) == 0 &&
         SameFile(open, identity_);
}

// Where the content would start in a regular file: at its start for a draft, a file written in
// place and a new one, and where a stream stands in one, which is at its end for >>. A device or
// a pipe has no limit on its size.
bool OutputFile::StartsInRegularFile(uint64_t* offset) const {
  *offset = 0;
  if (plan_ == Plan::kReplace || file_ < 0) return true;
  struct stat now;
  if (fstat(file_, &now) != 0 || !S_ISREG(now.st_mode)) return false;
  if (plan_ != Plan::kStream) return true;
  const int flags = fcntl(file_, F_GETFL);
  const off_t at = flags >= 0 && (flags & O_APPEND) ? now.st_size : lseek(file_, 0, SEEK_CUR);
  *offset = at > 0 ? uint64_t(at) : 0;
  return true;
}

Result OutputFile::Write(std::span<const uint8_t> content, std::string* error) {
  // One check against the limit on a file's size for every plan, before anything is touched, where
  // writing past it would cut the old file short, or end the program.
  std::string why;
  uint64_t offset;
  if (StartsInRegularFile(&offset) && !FitsSizeLimit(offset, content.size(), &why))
    return Finish(Result::kUntouched, why, error);
  Result result = Result::kUntouched;
  switch (plan_) {
    case Plan::kReplace:
      result = WriteReplacing(content);
      break;
    case Plan::kInPlace:
      result = WriteInPlace(content);
      break;
    case Plan::kStream:
      result = WriteStream(content);
      break;
    case Plan::kNone:
      errno = EBADF;
      break;
  }
  return Finish(result, std::strerror(errno), error);
}

// Closes what is left open, so that Write is once, and says why where the content is not written:
// in `error` as it is, which allocates nothing where it has room for the reason.
Result OutputFile::Finish(Result result, std::string_view why, std::string* error) {
  plan_ = Plan::kNone;
  if (file_ >= 0) close(std::exchange(file_, -1));
  if (result != Result::kWritten && error) {
    error->assign(why);
    if (result == Result::kCutShort) error->append("; it is left cut short");
  }
  return result;
}

// The draft is renamed over the file, or made as the new one; where the old file turns out not to
// be renamed over, it is written in place.
Result OutputFile::WriteReplacing(std::span<const uint8_t> content) {
  switch (draft_.Publish(content)) {
    case Draft::Made::kReady:
      return Result::kWritten;
    case Draft::Made::kWriteInPlace:
      return WriteInPlace(content);
    case Draft::Made::kFailed:
      break;
  }
  return Result::kUntouched;
}

// A new file that is written in place is made only now.
Result OutputFile::WriteInPlace(std::span<const uint8_t> content) {
  if (file_ < 0) file_ = open(target_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (file_ < 0) return Result::kUntouched;
  bool cut_short = false;
  if (vxcam::WriteInPlace(std::exchange(file_, -1), content, waiting_, &cut_short))
    return Result::kWritten;
  return cut_short ? Result::kCutShort : Result::kUntouched;
}

// Written where it stands, and not cut: a shell's > has cut it, and >> or <> may keep what it
// holds. A regular file that a failure leaves holding a part of the content is cut short; what a
// pipe or a device took is gone to its reader.
Result OutputFile::WriteStream(std::span<const uint8_t> content) {
  size_t written = 0;
  if (WriteWhole(file_, content, &written)) return Result::kWritten;
  return S_ISREG(identity_.st_mode) && written > 0 ? Result::kCutShort : Result::kUntouched;
}

bool SaveFile(std::span<const uint8_t> content, const std::string& path, std::string* error) {
  OutputFile output;
  return output.Open(path, error) && output.Write(content, error) == OutputFile::Result::kWritten;
}

}  // namespace vxcam
