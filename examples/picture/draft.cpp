#include "examples/picture/draft.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "examples/picture/descriptor_io.h"
#include "examples/picture/file_attributes.h"
#include "examples/picture/signals_held.h"

namespace vxcam {
namespace {

// A number that another program cannot foresee, for a draft's name, where the system gives one.
// Making the name exclusively is what keeps it ours, so elsewhere the clock will do.
uint64_t UnforeseenNumber() {
  uint64_t number;
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == sizeof number) return number;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<uint64_t>(now.tv_sec) << 32 ^ static_cast<uint64_t>(now.tv_nsec)) * 31 +
         static_cast<uint64_t>(getpid());
}

// Gives `draft` a name of its own in its folder, as mkstemp does: `make` makes a file of the name
// that it is given, exclusively, and returns a number not below 0, or -1 with errno set. The draft
// is then the one that the handler of the ending signals removes. What `make` last returned.
template <typename Make>
int NameOfItsOwn(DraftName& draft, Make make) {
  constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kTries = 100;
  char* const unique = draft.name + sizeof(".vxcam.") - 1;
  const size_t length = std::strlen(unique);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    uint64_t number = UnforeseenNumber();
    for (size_t i = 0; i < length; ++i, number /= sizeof kLetters - 1)
      unique[i] = kLetters[number % (sizeof kLetters - 1)];
    const int made = make(draft.name);
    if (made >= 0) ClaimDraft(&draft);
    if (made >= 0 || errno != EEXIST) return made;
  }
  return -1;
}

// Gives the draft the owner and group of the file that it replaces, unless it has them already.
bool TakeOwnership(int draft, const struct stat& old) {
  struct stat made;
  if (fstat(draft, &made) != 0) return false;
  return (made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
         fchown(draft, old.st_uid, old.st_gid) == 0;
}

// The flags that chattr sets of how a file is kept, and that a new file may be given as it is made:
// synchronous writes (S), no dump (d), no access times (A), compression or none (c, m), no copy on
// write (C, which only an empty file takes), secure and undoable deletion (s, u), no tail merging
// (t) and data journalling (j). Append-only and immutable (a, i) are not among them: a file of
// either cannot be opened for writing, and so is never replaced.
constexpr unsigned kKeptFlags = FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_COMPR_FL |
                                FS_NOCOMP_FL | FS_NOCOW_FL | FS_SECRM_FL | FS_UNRM_FL |
                                FS_NOTAIL_FL | FS_JOURNAL_DATA_FL;

// Gives `draft` the kept flags of `old` and takes away those that `old` has not, as one that the
// folder gave it. Where its filesystem has no such flags, the old file has none to give; where it
// does not keep one that it was given, the draft is not as the old file is.
bool TakeFlags(int draft, int old) {
  int had = 0, has = 0;
  if (ioctl(old, FS_IOC_GETFLAGS, &had) != 0)
    return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL;
  if (ioctl(draft, FS_IOC_GETFLAGS, &has) != 0) return false;
  const int wanted = int((unsigned(has) & ~kKeptFlags) | (unsigned(had) & kKeptFlags));
  if (wanted == has) return true;
  return ioctl(draft, FS_IOC_SETFLAGS, &wanted) == 0 && ioctl(draft, FS_IOC_GETFLAGS, &has) == 0 &&
         ((unsigned(has) ^ unsigned(wanted)) & kKeptFlags) == 0;
}

// Whether `draft` has the owner, group and permissions of `old`, as its filesystem shows them: one
// may ignore a change of owner or mode and report success.
bool IsAsOld(int draft, const struct stat& old) {
  struct stat made;
  return fstat(draft, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
         (made.st_mode & 0777) == (old.st_mode & 0777);
}

// Makes `draft` as the regular file `old`, open as `old_file`, is: its flags, which only its owner
// may set, and then its owner, group, attributes and permissions. False where it cannot have them
// all, with errno EPERM where the filesystem showed that it did not take one.
bool TakeOldFile(int draft, const struct stat& old, int old_file) {
  if (!TakeFlags(draft, old_file) || !TakeOwnership(draft, old) ||
      !TakeAttributes(draft, old_file) || fchmod(draft, old.st_mode & 0777) != 0)
    return false;
  if (IsAsOld(draft, old)) return true;
  errno = EPERM;
  return false;
}

// Whether `folder` lets no name in it be removed or replaced, as one that is append-only or
// immutable: a draft could be named there but never renamed, nor removed. Where its filesystem does
// not say, it is taken to let them be.
bool KeepsItsNames(int folder) {
  constexpr uint64_t kKept = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
  struct statx attributes;
  return statx(folder, "", AT_EMPTY_PATH, 0, &attributes) == 0 &&
         (attributes.stx_attributes & attributes.stx_attributes_mask & kKept) != 0;
}

// The file without a name that a folder gives, open for writing, or -1 with errno set. It can be
// given a name only through /proc, so where that does not show it, the folder is said to give none.
int MakeUnnamed(int folder, mode_t mode) {
  const int file = openat(folder, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, mode);
  if (file < 0 ||
      faccessat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(file)).c_str(), F_OK, 0) == 0)
    return file;
  close(file);
  errno = EOPNOTSUPP;
  return -1;
}

// Whether the error of making a file without a name says only that the folder gives none: its
// filesystem makes none, or the system knows no such file and opens the folder itself.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Where `target`'s name lies: its folder, with the slash, and its name there.
std::pair<std::string, std::string> FolderAndName(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return {".", target};
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether `named` is `file` as far as a file system that keeps no inode numbers shows it: its
// size, and the times of its last change of content and of any change, which a rename, a write or
// a change of its attributes sets.
bool LooksSame(const struct stat& named, const struct stat& file) {
  return named.st_dev == file.st_dev && named.st_size == file.st_size &&
         named.st_mtim.tv_sec == file.st_mtim.tv_sec &&
         named.st_mtim.tv_nsec == file.st_mtim.tv_nsec &&
         named.st_ctim.tv_sec == file.st_ctim.tv_sec &&
         named.st_ctim.tv_nsec == file.st_ctim.tv_nsec;
}

// Whether this program may remove or rename any file in a sticky folder (CAP_FOWNER).
bool OwnsEveryFile() {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1u << CAP_FOWNER)) != 0;
}

}  // namespace

bool CallsForInPlace(int error) {
  return error == EACCES || error == EPERM || error == EBUSY || error == EROFS;
}

Draft::~Draft() { Close(); }

bool Draft::Fail(Step step) {
  failed_ = step;
  return false;
}

bool Draft::OpenFolder(const std::string& target) {
  const auto [folder, name] = FolderAndName(target);
  name_ = name;
  named_.folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (named_.folder < 0 || fstat(named_.folder, &folder_) != 0) return Fail(Step::kCreate);
  keeps_names_ = KeepsItsNames(named_.folder);
  return true;
}

bool Draft::RefusesRenameOver(const struct stat& old) const {
  const uid_t own = geteuid();
  return (folder_.st_mode & S_ISVTX) && folder_.st_uid != own && old.st_uid != own &&
         !OwnsEveryFile();
}

bool Draft::Make(const struct stat* old, int old_file) {
  old_ = old;
  old_file_ = old_file;
  unnamed_ = MakeUnnamed(named_.folder, old ? 0600 : 0666);
  if (unnamed_ >= 0) {
    if (!old || TakeOldFile(unnamed_, *old, old_file)) return true;
    Close();
    return Fail(Step::kLikeOld);
  }
  // Without a file without a name, the named draft is made only as the content is written, in a
  // folder that is known to take it.
  if (!NoUnnamedFiles(errno) || faccessat(named_.folder, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    Close();
    return Fail(Step::kCreate);
  }
  return true;
}

void Draft::Close() {
  const int cause = errno;
  if (unnamed_ >= 0) close(unnamed_);
  if (written_ >= 0) close(written_);
  if (named_.folder >= 0) close(named_.folder);
  unnamed_ = written_ = named_.folder = -1;
  errno = cause;
}

bool Draft::Publish(std::span<const uint8_t> content) {
  content_ = content;
  bool published = unnamed_ >= 0 ? PublishUnnamed(content) : PublishNamed(content);
  if (published && !FlushFolder()) published = Fail(Step::kFlush);
  Close();
  return published;
}

// Whether `name` in the folder holds the draft, as after a rename or a link that was done though it
// reported a failure: the draft's own file, or, where the file system keeps no inode numbers (as a
// user-space one may not pass its server's on), a file of the content's bytes where the named
// draft's own name has gone. errno kept.
bool Draft::Holds(const char* name) const {
  const int cause = errno;
  struct stat named, draft;
  bool holds = false;
  if (fstatat(named_.folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(named.st_mode)) {
    const bool draft_named = unnamed_ < 0 || std::strcmp(name, named_.name) != 0;
    const bool draft_gone =
        !draft_named ||
        (fstatat(named_.folder, named_.name, &draft, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT);
    holds = SameFile(named, made_) ||
            (draft_gone && named.st_size == off_t(content_.size()) && ShowsContent(name));
  }
  errno = cause;
  return holds;
}

// Whether the file that `name` names in the folder can be read, and holds the content's bytes.
bool Draft::ShowsContent(const char* name) const {
  const int file = openat(named_.folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (file < 0) return false;
  const bool shows = SameBytes(file, 0, content_) == content_.size();
  close(file);
  return shows;
}

// Whether the target's name is known to hold what it held before the draft came: the old file, by
// its identity or, where the file system keeps no inode numbers, as its size and times show it; or
// nothing, for a new file. errno kept.
bool Draft::NameAsItWas() const {
  const int cause = errno;
  struct stat named, old;
  bool as_it_was;
  if (fstatat(named_.folder, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    as_it_was = !old_ && errno == ENOENT;
  else
    as_it_was =
        old_ && fstat(old_file_, &old) == 0 && (SameFile(named, old) || LooksSame(named, old));
  errno = cause;
  return as_it_was;
}

// Flushes the folder, which holds the draft's new name, to its disk. A folder that may be written
// but not read cannot be opened to be flushed: its whole file system is, through the draft's own
// file. A filesystem that flushes no folder has nothing to fail.
bool Draft::FlushFolder() const {
  const int folder = openat(named_.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    const int draft = unnamed_ >= 0 ? unnamed_ : written_;
    return draft >= 0 && syncfs(draft) == 0;
  }
  const bool flushed = fsync(folder) == 0 || errno == EINVAL || errno == EROFS || errno == EBADF;
  const int cause = errno;
  close(folder);
  errno = cause;
  return flushed;
}

// The draft without a name is flushed, linked under a hidden name and renamed over the target at
// once, or, where it makes a new file, takes the target's name itself, unless another file has been
// made there meanwhile. Its descriptor is closed after: a filesystem that makes files without a
// name writes them as it writes any file, and reports no failure as they are closed.
bool Draft::PublishUnnamed(std::span<const uint8_t> content) {
  if (!WriteWhole(unnamed_, content) || fsync(unnamed_) != 0 || fstat(unnamed_, &made_) != 0)
    return Fail(Step::kWrite);
  const std::string unnamed = "/proc/self/fd/" + std::to_string(unnamed_);
  const auto link = [this, &unnamed](const char* name) {
    return linkat(AT_FDCWD, unnamed.c_str(), named_.folder, name, AT_SYMLINK_FOLLOW) == 0 ||
                   Holds(name)
               ? 0
               : -1;
  };
  const SignalsHeld held = SignalsHeld::Ending();
  // A new file whose name another has taken meanwhile replaces that, but not in a folder that keeps
  // its names, where the draft would be left under its hidden name.
  if (!old_) {
    if (link(name_.c_str()) == 0) {
      OutputReplaced(&named_);
      return true;
    }
    if (errno != EEXIST || keeps_names_) return Fail(Step::kCreate);
  }
  if (NameOfItsOwn(named_, link) != 0) return Fail(Step::kCreate);
  return RenameOver();
}

// The named draft is made, given all that the old file has, written and flushed before it is
// renamed, so that a power cut leaves the old file or the whole new one, on a filesystem that may
// write the rename before the content; it is removed where any of that fails.
bool Draft::PublishNamed(std::span<const uint8_t> content) {
  int draft;
  {
    const SignalsHeld held = SignalsHeld::Ending();
    draft = NameOfItsOwn(named_, [this](const char* name) {
      return openat(named_.folder, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, old_ ? 0600 : 0666);
    });
  }
  if (draft < 0) return Fail(Step::kCreate);
  Step failed = Step::kNone;
  if (fstat(draft, &made_) != 0)
    failed = Step::kCreate;
  else if (old_ && !TakeOldFile(draft, *old_, old_file_))
    failed = Step::kLikeOld;
  else if (!WriteWhole(draft, content) || fsync(draft) != 0)
    failed = Step::kWrite;
  else if ((written_ = fcntl(draft, F_DUPFD_CLOEXEC, 0)) < 0)
    failed = Step::kWrite;
  const int cause = errno;
  if (close(draft) != 0 && failed == Step::kNone)
    failed = Step::kWrite;
  else
    errno = cause;
  const SignalsHeld held = SignalsHeld::Ending();
  if (failed == Step::kNone) return RenameOver();
  RemoveNamed();
  return Fail(failed);
}

// Renames the named draft over the target. Where that fails, the draft is removed only where the
// target's name is known to hold what it held, and kept elsewhere, as where the file system hid
// the old file and then failed: it may be the one copy of the new content. Called with the ending
// signals held.
bool Draft::RenameOver() {
  if (renameat(named_.folder, named_.name, named_.folder, name_.c_str()) == 0 ||
      Holds(name_.c_str())) {
    OutputReplaced(&named_);
    return true;
  }
  if (NameAsItWas()) {
    RemoveNamed();
  } else {
    kept_ = true;
    ReleaseDraft(&named_);
  }
  return Fail(Step::kRename);
}

// Removes the named draft, errno kept; where the folder will not let it, it is left_behind().
// Called with the ending signals held.
void Draft::RemoveNamed() {
  const int cause = errno;
  if (unlinkat(named_.folder, named_.name, 0) != 0 && errno != ENOENT) left_behind_ = errno;
  ReleaseDraft(&named_);
  errno = cause;
}

}  // namespace vxcam
