#include "examples/picture/save_file.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

#include "examples/picture/descriptor_io.h"
#include "examples/picture/ending_signals.h"
#include "examples/picture/in_place.h"

namespace vxcam {
namespace {

using How = OutputFile::How;
using Reason = OutputFile::Reason;
using Plan = OutputFile::Plan;
using Result = OutputFile::Result;

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The descriptor of this program that `path` names by its number, as /dev/fd/3, /proc/self/fd/3
// and /dev/stdout do, or -1.
int NamedDescriptor(const std::string& path) {
  constexpr std::pair<std::string_view, int> kStandard[] = {
      {"/dev/stdin", STDIN_FILENO}, {"/dev/stdout", STDOUT_FILENO}, {"/dev/stderr", STDERR_FILENO}};
  for (const auto& [name, descriptor] : kStandard) {
    if (path == name) return descriptor;
  }
  const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
  for (const std::string_view folder :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (!path.starts_with(folder)) continue;
    const std::string_view number = std::string_view(path).substr(folder.size());
    int descriptor = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), descriptor);
    if (error == std::errc() && end == number.data() + number.size() && !number.empty() &&
        number[0] != '-' && number[0] != '+')
      return descriptor;
  }
  return -1;
}

// Where the link `path` leads, link after link, each read from the folder that holds it, so that
// the path stays as short as the links' own text, also where the folders lie deeper than the
// system's limit on a whole path. It names the regular file `file` only where the path that it
// leads to does: one under /proc/self/fd of a file that was removed reads as its old name with
// " (deleted)" behind it, which another file may have. `name` is left empty where the file has no
// such name; false, with errno set, where a link cannot be read.
bool NameThroughLink(const std::string& path, const struct stat& file, std::string* name) {
  constexpr int kMostLinks = 40;  // as the system follows at most
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat kind;
    if (lstat(at.c_str(), &kind) != 0) return errno == ENOENT;
    if (!S_ISLNK(kind.st_mode)) break;
    if (links == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    char text[PATH_MAX];
    const ssize_t length = readlink(at.c_str(), text, sizeof text);
    if (length < 0) return false;
    if (size_t(length) == sizeof text) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string_view leads_to(text, size_t(length));
    const size_t slash = at.rfind('/');
    at = leads_to.starts_with('/') || slash == std::string::npos
             ? std::string(leads_to)
             : at.substr(0, slash + 1) + std::string(leads_to);
  }
  struct stat named;
  if (stat(at.c_str(), &named) == 0 && SameFile(named, file)) *name = at;
  return true;
}

// Whether `file` lies on a file system through which the kernel is spoken to, as /proc and /sys
// are: a write there is taken as a command, and its file keeps nothing of a picture, though it may
// take every byte and report success (/proc/self/comm keeps the first 15 as the process's name).
bool OfTheKernel(int file) {
  constexpr decltype(statfs::f_type) kKernelInterfaces[] = {
      PROC_SUPER_MAGIC, SYSFS_MAGIC,        DEBUGFS_MAGIC,      TRACEFS_MAGIC,
      SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC};
  struct statfs system;
  if (fstatfs(file, &system) != 0) return false;
  for (const auto kind : kKernelInterfaces) {
    if (system.f_type == kind) return true;
  }
  return false;
}

// Whether the descriptor is open for writing.
bool Writable(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags >= 0 && !(flags & O_PATH) && (flags & O_ACCMODE) != O_RDONLY;
}

// Why the file is written in place rather than replaced, from what its draft has met so far: as its
// folder was opened, as it was made, or as Write named or renamed it; kNone where it is replaced,
// or where the draft failed otherwise. `old` is the file replaced, null for a new one. The one
// place where the in-place rule is applied.
Reason InPlaceFor(const Draft& draft, const struct stat* old, int error, bool at_write) {
  // A folder that keeps its names would keep a named draft beside the file, never renamed nor
  // removed; only a new file's draft without a name takes its name there, at once.
  if (draft.keeps_names() && !(!old && draft.unnamed())) return Reason::kFolderKeepsNames;
  // A sticky folder would refuse the rename, and might not let the draft be removed either.
  if (old && draft.RefusesRenameOver(*old)) return Reason::kFolderRefusesDraft;
  if (draft.failed() == Draft::Step::kLikeOld) return Reason::kDraftUnlike;
  const bool named =
      draft.failed() == Draft::Step::kCreate || draft.failed() == Draft::Step::kRename;
  if (!named || !CallsForInPlace(error)) return Reason::kNone;
  return at_write ? Reason::kRenameRefused : Reason::kFolderRefusesDraft;
}

}  // namespace

OutputFile::~OutputFile() { Close(); }

void OutputFile::Close() {
  if (file_ >= 0) close(std::exchange(file_, -1));
}

Plan OutputFile::Refuse(const char* step, std::string* error, const char* why) {
  const int cause = errno;
  Close();
  plan_ = {};
  if (error) *error = std::string(step) + " " + name_ + ": " + (why ? why : std::strerror(cause));
  errno = cause;
  return plan_;
}

// The one place where the plan is chosen, from what the path names.
Plan OutputFile::Open(const std::string& path, std::string* error) {
  if (name_.empty()) name_ = path;
  if (const int descriptor = NamedDescriptor(path); descriptor >= 0)
    return OpenStream(descriptor, error);
  struct stat named;
  const bool found = stat(path.c_str(), &named) == 0;
  const int looked = errno;
  // A name of the file that a standard stream has open for writing is written through it, so that
  // a shell's > and >> keep their meaning: a new file renamed over it would take the place of all
  // that it held, and leave the runs after it writing to a file that was removed. One that it has
  // open only for reading is no stream to write through, and the file is written as any other.
  for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open;
    if (found && Writable(standard) && fstat(standard, &open) == 0 && SameFile(named, open))
      return OpenStream(standard, error);
  }
  std::string target = path;
  struct stat link;
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // What a link to nothing should make of its name is a guess, so it is not written through.
    if (!found) {
      errno = looked;
      return Refuse("cannot write", error, looked == ENOENT ? "it is a link to nothing" : nullptr);
    }
    // A link to a pipe, or to a file that was removed, leads to nothing with a name: it is written
    // in place through the link.
    std::string name;
    if (S_ISREG(named.st_mode) && !NameThroughLink(path, named, &name))
      return Refuse("cannot read the link", error);
    if (name.empty())
      return OpenInPlace(path, S_ISREG(named.st_mode) ? Reason::kNoName : Reason::kNotRegular,
                         error);
    target = name;
  } else if (!found) {
    // Where the path cannot be looked at, as past the system's limit on its length, what it names
    // is unknown: a new file renamed over it could replace a link, a FIFO or a file of other
    // permissions.
    errno = looked;
    return looked == ENOENT ? OpenNew(path, error) : Refuse("cannot stat", error);
  }
  return S_ISREG(named.st_mode) ? OpenRegular(target, error)
                                : OpenInPlace(target, Reason::kNotRegular, error);
}

Plan OutputFile::OpenStream(int descriptor, std::string* error) {
  if (name_.empty()) name_ = "descriptor " + std::to_string(descriptor);
  // One that is closed, held by a place that takes nothing (O_PATH), or open only for reading would
  // fail only once the work is done.
  if (fcntl(descriptor, F_GETFL) < 0) return Refuse("cannot write", error);
  if (!Writable(descriptor)) return Refuse("cannot write", error, std::strerror(EBADF));
  // Its own descriptor of the open file, so that the program may put another in its place.
  file_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (file_ < 0 || fstat(file_, &identity_) != 0) return Refuse("cannot write", error);
  writable_ = true;
  const bool seeks = S_ISREG(identity_.st_mode) || S_ISBLK(identity_.st_mode);
  if (const int flags = fcntl(file_, F_GETFL); seeks && flags >= 0 && !(flags & O_APPEND))
    stream_start_ = lseek(file_, 0, SEEK_CUR);
  plan_ = {How::kStream, Reason::kDescriptor};
  return plan_;
}

// Opens `target`, a regular file, as `access` asks: without O_CREAT, which a sticky folder may
// refuse for a file of another user, nor O_TRUNC, since it is cut only as it is written. It is
// opened first without waiting, so that a lease that another program holds on it, which the
// opening breaks, is said before it is waited for. -1, with errno set, where it cannot be.
int OutputFile::OpenRegularFile(const std::string& target, int access) {
  int file = open(target.c_str(), access | O_CLOEXEC | O_NONBLOCK);
  if (file < 0 && errno == EWOULDBLOCK) {
    Waiting();
    while ((file = open(target.c_str(), access | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
  } else if (file >= 0) {
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
  }
  return file;
}

void OutputFile::Waiting() {
  if (waiting_ && !waited_) waiting_();
  waited_ = true;
}

// The old file stays open until Write, for a draft to take its attributes, or to be written in
// place where it cannot be renamed over. It is opened only for reading where it can be, so that
// replacing it breaks no lease that a reader holds: nothing is written to it.
Plan OutputFile::OpenRegular(const std::string& target, std::string* error) {
  target_ = target;
  // A file that may not be written is refused, as it is where it is written in place, though its
  // folder may take a draft.
  if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
    return Refuse("cannot open", error);
  file_ = OpenRegularFile(target, O_RDONLY);
  writable_ = file_ < 0 && errno == EACCES;
  if (writable_) file_ = OpenRegularFile(target, O_WRONLY);
  if (file_ < 0 || fstat(file_, &identity_) != 0) return Refuse("cannot open", error);
  if (OfTheKernel(file_))
    return Refuse("cannot write", error, "it is a file of the kernel's, which keeps no picture");
  if (!S_ISREG(identity_.st_mode)) {
    Close();
    return OpenInPlace(target, Reason::kNotRegular, error);
  }
  // A folder that keeps its names would keep the draft too, beside the old file.
  if (!draft_.OpenFolder(target)) return Refuse("cannot open the folder of", error);
  if (const Reason reason = InPlaceFor(draft_, &identity_, 0, false); reason != Reason::kNone)
    return TurnInPlace(reason, error);
  if (draft_.Make(&identity_, file_)) {
    plan_ = {How::kReplace, Reason::kDraftFits};
    return plan_;
  }
  if (const Reason reason = InPlaceFor(draft_, &identity_, errno, false); reason != Reason::kNone)
    return TurnInPlace(reason, error);
  return Refuse("cannot create a draft beside", error);
}

// The old file, held open since Open, is to be written in place: where it was opened only for
// reading, it is opened again for writing, now that it is written.
Plan OutputFile::TurnInPlace(Reason reason, std::string* error) {
  if (!writable_) {
    const int file = OpenRegularFile(target_, O_WRONLY);
    if (file < 0) return Refuse("cannot open", error);
    Close();
    file_ = file;
    writable_ = true;
    if (fstat(file_, &identity_) != 0) return Refuse("cannot open", error);
  }
  plan_ = {How::kInPlace, reason};
  return plan_;
}

// A new file in a folder that keeps its names, where no draft without a name can be made, is made
// only as it is written, as a shell's > makes it: a named draft could be neither renamed nor
// removed there.
Plan OutputFile::OpenNew(const std::string& target, std::string* error) {
  target_ = target;
  if (!draft_.OpenFolder(target) || !draft_.Make(nullptr, -1))
    return Refuse("cannot create", error);
  const Reason reason = InPlaceFor(draft_, nullptr, 0, false);
  plan_ = reason != Reason::kNone ? Plan{How::kInPlace, reason}
                                  : Plan{How::kReplace, Reason::kDraftFits};
  return plan_;
}

Plan OutputFile::OpenInPlace(const std::string& target, Reason reason, std::string* error) {
  target_ = target;
  file_ = reason == Reason::kNoName ? OpenRegularFile(target, O_WRONLY)
                                    : open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (file_ < 0 || fstat(file_, &identity_) != 0) return Refuse("cannot open", error);
  writable_ = true;
  plan_ = {How::kInPlace, reason};
  return plan_;
}

bool OutputFile::Shares(int descriptor) const {
  if (file_ < 0 || plan_.how == How::kReplace) return false;
  // Where the descriptor's file cannot be looked at, it may be the output's; a closed one is none.
  struct stat open;
  if (fstat(descriptor, &open) != 0) return errno != EBADF;
  return SameFile(open, identity_);
}

// Where the content would start in a regular file: at its start for a draft, a file written in
// place and a new one, and where a stream stands in one, which is at its end for >>. A device or
// a pipe has no limit on its size.
bool OutputFile::StartsInRegularFile(uint64_t* offset) const {
  *offset = 0;
  if (plan_.how == How::kReplace || file_ < 0) return true;
  struct stat now;
  if (fstat(file_, &now) != 0 || !S_ISREG(now.st_mode)) return false;
  if (plan_.how != How::kStream) return true;
  const off_t at = stream_start_ >= 0 ? stream_start_ : now.st_size;
  *offset = at > 0 ? uint64_t(at) : 0;
  return true;
}

Result OutputFile::Write(std::span<const uint8_t> content, std::string* error) {
  // One check against the limit on a file's size for every plan, before anything is touched, where
  // writing past it would cut the old file short, or end the program.
  std::string why;
  uint64_t offset;
  if (StartsInRegularFile(&offset) && !FitsSizeLimit(offset, content.size(), &why))
    return Fail(Result::kUntouched, "cannot write", {" ", why}, error);
  const How how = std::exchange(plan_.how, How::kNone);
  switch (how) {
    case How::kReplace:
      return WriteReplacing(content, error);
    case How::kInPlace:
      return WriteInPlace(content, error);
    case How::kStream:
      return WriteStream(content, error);
    case How::kNone:
      break;
  }
  return Fail(Result::kUntouched, "cannot write", {" ", std::strerror(EBADF)}, error);
}

// Closes what is left open, so that Write is once, and says which step failed and why, in `error`,
// which allocates nothing where it has room for the line: once a file has changed, a lack of
// memory could no longer be said with what it holds.
Result OutputFile::Fail(Result result, const char* step,
                        std::initializer_list<std::string_view> why, std::string* error) {
  Close();
  if (error) {
    error->assign(step);
    error->append(" ").append(name_).append(":");
    for (const std::string_view piece : why) error->append(piece);
  }
  return result;
}

namespace {

// What a file that shows the new content, though its flush or its close failed, may hold on its
// disk.
constexpr std::string_view kMayHoldPart =
    "; it shows the new content, but its disk may hold only a part of it over what it held";

// A count of bytes as text, in `digits`, with nothing allocated.
std::string_view CountText(size_t count, std::span<char, 24> digits) {
  const auto [end, failed] = std::to_chars(digits.data(), digits.data() + digits.size(), count);
  return {digits.data(), size_t(end - digits.data())};
}

// Why a regular file was written in place, as a line says it after "in place, as".
const char* InPlaceWhy(Reason reason) {
  switch (reason) {
    case Reason::kNoName:
      return "it has no name to be replaced under";
    case Reason::kFolderKeepsNames:
      return "its folder keeps its names";
    case Reason::kFolderRefusesDraft:
      return "its folder takes no draft of it";
    case Reason::kDraftUnlike:
      return "no draft could have its owner, attributes and flags";
    case Reason::kRenameRefused:
      return "its folder would not let a draft be renamed over it";
    default:
      return nullptr;
  }
}

}  // namespace

// The draft is renamed over the file, or made as the new one; where the old file turns out not to
// be renamed over, it is written in place.
Result OutputFile::WriteReplacing(std::span<const uint8_t> content, std::string* error) {
  if (draft_.Publish(content)) {
    Close();
    return Result::kWritten;
  }
  const int cause = errno;
  if (draft_.failed() == Draft::Step::kFlush) {
    return Fail(
        Result::kUnflushed, "cannot flush the folder of",
        {" ", std::strerror(cause),
         file_ >= 0 ? "; it shows the new content, but after a power cut it may hold the old"
                    : "; it shows the new content, but after a power cut it may be gone"},
        error);
  }
  // Where the draft was kept, the name may no longer be the old file's: nothing is written there.
  if (const char* const kept = draft_.kept()) {
    const size_t slash = target_.rfind('/');
    const std::string_view folder = slash == std::string::npos
                                        ? std::string_view()
                                        : std::string_view(target_).substr(0, slash + 1);
    return Fail(Result::kKept, "cannot rename a draft over",
                {" ", std::strerror(cause), "; the new content is kept in ", folder, kept}, error);
  }
  if (file_ >= 0) {
    if (const Reason reason = InPlaceFor(draft_, &identity_, cause, true);
        reason != Reason::kNone) {
      if (!TurnInPlace(reason, error)) return Result::kUntouched;
      return WriteInPlace(content, error);
    }
  }
  const char* step = file_ >= 0 ? "cannot create a draft beside" : "cannot create";
  switch (draft_.failed()) {
    case Draft::Step::kWrite:
      step = "error writing";
      break;
    case Draft::Step::kRename:
      step = "cannot rename a draft over";
      break;
    default:
      break;
  }
  const char* const left = draft_.left_behind();
  if (!left) return Fail(Result::kUntouched, step, {" ", std::strerror(cause)}, error);
  return Fail(Result::kUntouched, step,
              {" ", std::strerror(cause), "; cannot remove its draft ", left,
               " beside it: ", std::strerror(draft_.left_behind_error())},
              error);
}

// Carries out Overwrite, and says what it left. A new file that is written in place is made only
// now, and where nothing can then be written to it, it is left empty, in a folder that may not let
// it be removed; one that another program made meanwhile is written as any file in place.
Result OutputFile::WriteInPlace(std::span<const uint8_t> content, std::string* error) {
  bool made = false;
  if (file_ < 0) {
    file_ = open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    made = file_ >= 0;
    if (file_ < 0 && errno == EEXIST) file_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (file_ < 0)
      return Fail(Result::kUntouched, "cannot create", {" ", std::strerror(errno)}, error);
  }
  in_place_because_ = InPlaceWhy(plan_.reason);
  const Overwritten done = Overwrite(std::exchange(file_, -1), content, [this] { Waiting(); });
  if (done.left == Overwritten::kWhole) return Result::kWritten;
  const char* const step = done.failed ? done.failed : "cannot write";
  const std::string_view why = done.why ? done.why : std::strerror(errno);
  std::array<char, 24> digits;
  switch (done.left) {
    case Overwritten::kWhole:
    case Overwritten::kAsItWas:
      if (!made) return Fail(Result::kUntouched, step, {" ", why}, error);
      return Fail(Result::kCutShort, step, {" ", why, "; it is left empty"}, error);
    case Overwritten::kCutShort:
      return Fail(Result::kCutShort, step, {" ", why, "; it is left cut short"}, error);
    case Overwritten::kUnflushed:
      return Fail(Result::kUnflushed, step, {" ", why, kMayHoldPart}, error);
    case Overwritten::kOverPart:
      break;
  }
  if (done.written == content.size()) {
    return Fail(
        Result::kCutShort, step,
        {" ", why, "; it holds the whole new content, and after it the rest of what it held"},
        error);
  }
  return Fail(Result::kCutShort, step,
              {" ", why, "; its first ", CountText(done.written, digits),
               " bytes are of the new content, and the rest is what it held"},
              error);
}

// Written where it stood at Open, and not cut: a shell's > has cut it, and >> or <> may keep what
// it holds. A regular file that a failure leaves holding a part of the content is cut short, and a
// block device holds that part over what it held; what a pipe or a character device took is gone
// to its reader. A regular file or a block device is flushed to its disk, and its close checked.
Result OutputFile::WriteStream(std::span<const uint8_t> content, std::string* error) {
  size_t written = 0;
  const bool flushable = S_ISREG(identity_.st_mode) || S_ISBLK(identity_.st_mode);
  if (stream_start_ >= 0 && lseek(file_, stream_start_, SEEK_SET) != stream_start_)
    return Fail(Result::kUntouched, "cannot seek", {" ", std::strerror(errno)}, error);
  const bool whole = WriteWatched(file_, content, &written);
  if (whole) {
    if (flushable) OutputWhole();
    if (flushable && !Flushed(file_))
      return Fail(Result::kUnflushed, "cannot flush", {" ", std::strerror(errno), kMayHoldPart},
                  error);
    const int file = std::exchange(file_, -1);
    if (close(file) != 0 && errno != EINTR && flushable)
      return Fail(Result::kUnflushed, "error closing", {" ", std::strerror(errno), kMayHoldPart},
                  error);
    return Result::kWritten;
  }
  const std::string_view why = std::strerror(errno);
  std::array<char, 24> digits, from;
  if (written == 0 || !flushable)
    return Fail(Result::kUntouched, "error writing", {" ", why}, error);
  // The write may have taken all of it, though it reported a failure.
  if (written == content.size())
    return Fail(Result::kUnflushed, "error writing", {" ", why, kMayHoldPart}, error);
  // A regular file that ends where the part does, as one cut by > or appended to by >>, is left cut
  // short; one that holds more, as a larger one of <>, keeps the rest of what it held after it.
  struct stat now;
  if (S_ISREG(identity_.st_mode) && fstat(file_, &now) == 0 &&
      (stream_start_ < 0 || now.st_size <= stream_start_ + off_t(written)))
    return Fail(Result::kCutShort, "error writing", {" ", why, "; it is left cut short"}, error);
  if (stream_start_ > 0) {
    return Fail(Result::kCutShort, "error writing",
                {" ", why, "; its ", CountText(written, digits), " bytes from byte ",
                 CountText(size_t(stream_start_), from),
                 " are of the new content, and the rest is what it held"},
                error);
  }
  return Fail(Result::kCutShort, "error writing",
              {" ", why, "; its first ", CountText(written, digits),
               " bytes are of the new content, and the rest is what it held"},
              error);
}

bool SaveFile(std::span<const uint8_t> content, const std::string& path, std::string* error) {
  OutputFile output;
  return output.Open(path, error) && output.Write(content, error) == OutputFile::Result::kWritten;
}

}  // namespace vxcam
