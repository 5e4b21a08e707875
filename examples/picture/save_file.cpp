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

bool Refuse(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

bool Refuse(std::string* error) { return Refuse(error, std::strerror(errno)); }

}  // namespace

OutputFile::~OutputFile() {
  if (file_ >= 0) close(file_);
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  target_ = path;
  struct stat kind;
  if (lstat(path.c_str(), &kind) == 0 && S_ISLNK(kind.st_mode)) return OpenThroughLink(error);
  return OpenTarget(error);
}

// A symbolic link stays one: what it leads to is written.
bool OutputFile::OpenThroughLink(std::string* error) {
  struct stat kind;
  // What a link to nothing should make of its name is a guess, so it is not written through.
  if (stat(target_.c_str(), &kind) != 0)
    return Refuse(error, errno == ENOENT ? "it is a link to nothing" : std::strerror(errno));
  // A link to a pipe, such as /dev/stdout, or to a file that was removed, as standard output may
  // be, leads to nothing with a name: it is written in place through the link.
  if (!S_ISREG(kind.st_mode)) return OpenInPlace(error);
  char* const resolved = realpath(target_.c_str(), nullptr);
  if (!resolved) return errno == ENOENT ? OpenInPlace(error) : Refuse(error);
  target_ = resolved;
  std::free(resolved);
  return OpenTarget(error);
}

bool OutputFile::OpenTarget(std::string* error) {
  struct stat kind;
  if (stat(target_.c_str(), &kind) == 0) return OpenExisting(error);
  // Where the path cannot be looked at, as past the system's limit on its length, what it names
  // is unknown: a new file renamed over it could replace a link, a FIFO or a file of other
  // permissions.
  return errno == ENOENT ? OpenNew(error) : Refuse(error);
}

bool OutputFile::OpenNew(std::string* error) {
  if (draft_.Prepare(target_, nullptr, -1) != Draft::Made::kReady) return Refuse(error);
  state_ = State::kDraft;
  return true;
}

// A file that may not be written is refused, as it is where it is written in place, though its
// folder may take a draft. One that is not a regular file, such as a device or a FIFO, is written
// in place.
bool OutputFile::OpenExisting(std::string* error) {
  if (!OpenInPlace(error)) return false;
  struct stat old;
  if (fstat(file_, &old) != 0 || !S_ISREG(old.st_mode)) return true;
  return OpenReplacement(old, error);
}

// The old file stays open until Write, for a draft that is made only then to take its attributes,
// or to be written in place where it cannot be renamed over.
bool OutputFile::OpenReplacement(const struct stat& old, std::string* error) {
  switch (draft_.Prepare(target_, &old, file_)) {
    case Draft::Made::kReady:
      state_ = State::kDraft;
      return true;
    case Draft::Made::kWriteInPlace:
      return true;
    case Draft::Made::kFailed:
      break;
  }
  const int cause = errno;
  close(file_);
  file_ = -1;
  state_ = State::kClosed;
  errno = cause;
  return Refuse(error);
}

bool OutputFile::OpenInPlace(std::string* error) {
  // Without O_CREAT, which a sticky folder may refuse for a file of another user, nor O_TRUNC:
  // it is cut only as it is written.
  file_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (file_ < 0) return Refuse(error);
  state_ = State::kInPlace;
  return true;
}

bool OutputFile::Write(std::span<const uint8_t> content, std::string* error) {
  // A regular file may not grow past the limit on a file's size: content that would is refused
  // before the old file is touched, where writing it would cut that file short, or end the program.
  if (std::string why; WritesRegularFile() && !FitsSizeLimit(0, content.size(), &why)) {
    state_ = State::kWritten;
    if (file_ >= 0) close(std::exchange(file_, -1));
    if (error) *error = why;
    return false;
  }
  bool written = false;
  switch (std::exchange(state_, State::kWritten)) {
    case State::kInPlace:
      written = WriteInPlace(content);
      break;
    case State::kDraft:
      switch (draft_.Publish(content)) {
        case Draft::Made::kReady:
          written = true;
          break;
        case Draft::Made::kWriteInPlace:
          written = WriteInPlace(content);
          break;
        case Draft::Made::kFailed:
          break;
      }
      break;
    case State::kClosed:
    case State::kWritten:
      errno = EBADF;
      break;
  }
  const int cause = errno;
  if (file_ >= 0) close(std::exchange(file_, -1));
  if (!written && error)
    *error = std::string(std::strerror(cause)) + (cut_short_ ? "; it is left cut short" : "");
  return written;
}

// A draft is one, and replaces one or makes a new one; a file written in place may be a device.
bool OutputFile::WritesRegularFile() const {
  struct stat kind;
  return state_ == State::kDraft ||
         (state_ == State::kInPlace && fstat(file_, &kind) == 0 && S_ISREG(kind.st_mode));
}

// The file may be one that no draft could replace, opened by Open, or one that another is bound
// over, as a container's files are, which is written as a shell's > writes it.
bool OutputFile::WriteInPlace(std::span<const uint8_t> content) {
  if (file_ < 0) file_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  return file_ >= 0 &&
         vxcam::WriteInPlace(std::exchange(file_, -1), content, waiting_, &cut_short_);
}

bool SaveFile(std::span<const uint8_t> content, const std::string& path, std::string* error) {
  OutputFile output;
  return output.Open(path, error) && output.Write(content, error);
}

}  // namespace vxcam
