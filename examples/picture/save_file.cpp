#include "examples/picture/save_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "examples/picture/file_attributes.h"

namespace vxcam {
namespace {

using Draft = OutputFile::Draft;

// The signals whose default action ends the program, but SIGKILL, which cannot be caught: as a user
// or a caller stops it, a timer or a limit of CPU time or file size ends it, its reader leaves, or
// a fault or a failed check ends it. The real-time signals, which end it too, are added to these.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,  SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,  SIGXFSZ, SIGPIPE,
                                  SIGPOLL, SIGPWR,    SIGSYS,  SIGTRAP,  SIGILL,  SIGABRT,
                                  SIGBUS,  SIGFPE,    SIGSEGV, SIGSTKFLT};

template <typename Visit>
void ForEachEndingSignal(Visit visit) {
  for (const int signal : kEndingSignals) visit(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&set](int signal) { sigaddset(&set, signal); });
  return set;
}

// The draft that is being written, for the signals' handler; one at a time.
std::atomic<const Draft*> current_draft = nullptr;
static_assert(std::atomic<const Draft*>::is_always_lock_free, "it is read in a signal handler");

// The handler is installed to be reset as it is entered, so the signal, raised again, ends the
// program as soon as the handler returns.
void RemoveDraftAndEnd(int signal) {
  if (const Draft* draft = current_draft.load()) unlinkat(draft->folder, draft->name, 0);
  raise(signal);
}

// A program that ends by exit() with a draft, as where its work failed after the output was made
// ready, leaves no draft either.
void RemoveDraftAtExit() {
  if (const Draft* draft = current_draft.exchange(nullptr)) unlinkat(draft->folder, draft->name, 0);
}

// Holds the ending signals off this thread while it lives, so that the thread never makes, renames
// or removes a draft unseen by their handler: one that comes meanwhile is handled after.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    const sigset_t ending = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// A number that another program cannot foresee, for a draft's name, where the system gives one.
// Creating the draft with O_EXCL is what keeps it ours, so elsewhere the clock will do.
uint64_t UnforeseenNumber() {
  uint64_t number;
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == sizeof number) return number;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (static_cast<uint64_t>(now.tv_sec) << 32 ^ static_cast<uint64_t>(now.tv_nsec)) * 31 +
         static_cast<uint64_t>(getpid());
}

// Makes `draft` a new file of a name of its own in its folder, as mkstemp makes one, asking open()
// for `mode`, and returns its descriptor, open for writing, or -1 with errno set.
int MakeDraft(Draft& draft, mode_t mode) {
  constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kTries = 100;
  char* const unique = std::strchr(draft.name, 'X');
  const size_t length = std::strlen(unique);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    uint64_t number = UnforeseenNumber();
    for (size_t i = 0; i < length; ++i, number /= sizeof kLetters - 1)
      unique[i] = kLetters[number % (sizeof kLetters - 1)];
    const int descriptor =
        openat(draft.folder, draft.name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

// Removes the draft, and closes its folder.
void RemoveDraft(Draft& draft) {
  {
    const EndingSignalsHeld held;
    unlinkat(draft.folder, draft.name, 0);
    const Draft* ours = &draft;
    current_draft.compare_exchange_strong(ours, nullptr);
  }
  close(draft.folder);
  draft.folder = -1;
}

// Writes all of `content` to `file`. When it cannot, errno says why.
bool WriteAll(int file, std::span<const uint8_t> content) {
  while (!content.empty()) {
    const ssize_t written = write(file, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content = content.subspan(static_cast<size_t>(written));
  }
  return true;
}

// Closes `file` after it was `written`, or not. When either failed, errno says why.
bool CloseWritten(int file, bool written) {
  const int cause = errno;
  if (close(file) != 0 && written) return false;
  errno = cause;
  return written;
}

// Writes `content` over what `file` holds, and closes it. A regular file is held with an exclusive
// lock before it is cut, so that runs that race into it take turns and each writes it whole; where
// its filesystem has no locks, it is written without. When it cannot be written, errno says why.
bool WriteInPlace(int file, std::span<const uint8_t> content) {
  struct stat kind;
  bool ready = fstat(file, &kind) == 0;
  if (ready && S_ISREG(kind.st_mode)) {
    int locked;
    while ((locked = flock(file, LOCK_EX)) != 0 && errno == EINTR) {
    }
    ready = (locked == 0 || errno == ENOLCK || errno == EOPNOTSUPP) && ftruncate(file, 0) == 0;
  }
  return CloseWritten(file, ready && WriteAll(file, content));
}

// Gives the draft the owner and group of the file that it replaces, unless it has them already.
bool TakeOwnership(int draft, const struct stat& old) {
  struct stat made;
  if (fstat(draft, &made) != 0) return false;
  return (made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
         fchown(draft, old.st_uid, old.st_gid) == 0;
}

// Where `target`'s name lies: its folder, with the slash, and its name there.
std::pair<std::string, std::string> FolderAndName(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return {".", target};
  return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

enum class Made { kDraft, kFailed, kWriteInPlace };

// Makes a draft beside `target`, and gives the handler of the ending signals its name. `old` is the
// regular file that `target` is, open as `old_file`, or null where there is none: the draft takes
// its owner, group, attributes and permissions, and a new file's draft is made as any tool makes a
// file, so that the umask or the folder's default access list says what it grants. Where the folder
// takes no draft, or the draft cannot be made as the old file is, the old file is to be written in
// place instead. The draft is hidden, and named relative to the folder, opened once, so that its
// path is never longer than the target's. When it is not made, errno says why.
Made MakeDraftOf(const std::string& target, const struct stat* old, int old_file, Draft& draft,
                 int* descriptor) {
  draft.folder = open(FolderAndName(target).first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  {
    const EndingSignalsHeld held;
    *descriptor = draft.folder < 0 ? -1 : MakeDraft(draft, old ? 0600 : 0666);
    const Draft* none = nullptr;
    if (*descriptor >= 0 && current_draft.compare_exchange_strong(none, &draft)) {
      static const bool removed_at_exit = std::atexit(RemoveDraftAtExit) == 0;
      (void)removed_at_exit;
    }
  }
  if (*descriptor < 0) {
    const int cause = errno;
    if (draft.folder >= 0) close(draft.folder);
    draft.folder = -1;
    errno = cause;
    return old && (errno == EACCES || errno == EPERM) ? Made::kWriteInPlace : Made::kFailed;
  }
  if (!old) return Made::kDraft;
  Made made = Made::kDraft;
  if (!TakeOwnership(*descriptor, *old) || !TakeAttributes(*descriptor, old_file))
    made = Made::kWriteInPlace;
  else if (fchmod(*descriptor, old->st_mode & 0777) != 0)
    made = Made::kFailed;
  if (made == Made::kDraft) return made;
  const int cause = errno;
  close(*descriptor);
  RemoveDraft(draft);
  errno = cause;
  return made;
}

}  // namespace

void RemoveDraftsOnInterrupt() {
  struct sigaction action = {};
  action.sa_handler = RemoveDraftAndEnd;
  action.sa_mask = EndingSignals();
  action.sa_flags = SA_RESETHAND;
  ForEachEndingSignal([&action](int signal) {
    // One that is ignored, as nohup ignores SIGHUP, or that has a handler, is left so.
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
      sigaction(signal, &action, nullptr);
  });
}

OutputFile::~OutputFile() {
  if (file_ >= 0) close(file_);
  if (state_ == State::kDraft) RemoveDraft(draft_);
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  const auto fail = [error](const char* reason) {
    if (error) *error = reason;
    return false;
  };
  const auto in_place = [this](const std::string& file) {
    // Without O_CREAT, which a sticky folder may refuse for a file of another user, nor O_TRUNC:
    // it is cut as it is written.
    file_ = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    state_ = file_ < 0 ? State::kClosed : State::kInPlace;
    return file_ >= 0;
  };
  target_ = path;
  struct stat kind;
  if (lstat(path.c_str(), &kind) == 0 && S_ISLNK(kind.st_mode)) {
    // What a link to nothing should make of its name is a guess, so it is not written through.
    if (stat(path.c_str(), &kind) != 0)
      return fail(errno == ENOENT ? "it is a link to nothing" : std::strerror(errno));
    // A link to a pipe, such as /dev/stdout, or to a file that was removed, as standard output may
    // be, leads to nothing with a name: it is written in place through the link.
    char* resolved = S_ISREG(kind.st_mode) ? realpath(path.c_str(), nullptr) : nullptr;
    if (!resolved && S_ISREG(kind.st_mode) && errno != ENOENT) return fail(std::strerror(errno));
    if (!resolved) return in_place(path) || fail(std::strerror(errno));
    target_ = resolved;
    std::free(resolved);
  }
  if (stat(target_.c_str(), &kind) != 0) {
    // Where the path cannot be looked at, as past the system's limit on its length, what it names
    // is unknown: a new file renamed over it could replace a link, a FIFO or a file of other
    // permissions.
    if (errno != ENOENT) return fail(std::strerror(errno));
    if (MakeDraftOf(target_, nullptr, -1, draft_, &file_) != Made::kDraft)
      return fail(std::strerror(errno));
    state_ = State::kDraft;
    return true;
  }
  // A file that may not be written is refused, as it is where it is written in place, though its
  // folder may take a draft.
  if (!in_place(target_)) return fail(std::strerror(errno));
  if (fstat(file_, &kind) != 0 || !S_ISREG(kind.st_mode)) return true;
  int draft = -1;
  switch (MakeDraftOf(target_, &kind, file_, draft_, &draft)) {
    case Made::kDraft:
      close(file_);
      file_ = draft;
      state_ = State::kDraft;
      return true;
    case Made::kWriteInPlace:
      return true;
    case Made::kFailed:
      break;
  }
  const int cause = errno;
  close(file_);
  file_ = -1;
  state_ = State::kClosed;
  return fail(std::strerror(cause));
}

bool OutputFile::Write(std::span<const uint8_t> content, std::string* error) {
  const auto fail = [error]() {
    if (error) *error = std::strerror(errno);
    return false;
  };
  const State state = std::exchange(state_, State::kWritten);
  const int file = std::exchange(file_, -1);
  if (state == State::kInPlace) return WriteInPlace(file, content) || fail();
  if (state != State::kDraft) {
    errno = EBADF;
    return fail();
  }
  bool renamed = false;
  if (CloseWritten(file, WriteAll(file, content))) {
    const EndingSignalsHeld held;
    renamed = renameat(draft_.folder, draft_.name, draft_.folder,
                       FolderAndName(target_).second.c_str()) == 0;
    const Draft* ours = &draft_;
    if (renamed) current_draft.compare_exchange_strong(ours, nullptr);
  }
  const int cause = errno;
  if (renamed) {
    close(draft_.folder);
    draft_.folder = -1;
    return true;
  }
  RemoveDraft(draft_);
  // A file that another is bound over, as a container's files are, cannot be renamed over: it is
  // written in place, as a shell's > writes it.
  if (cause == EBUSY) {
    const int mounted = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    return (mounted >= 0 && WriteInPlace(mounted, content)) || fail();
  }
  errno = cause;
  return fail();
}

bool SaveFile(std::span<const uint8_t> content, const std::string& path, std::string* error) {
  OutputFile output;
  return output.Open(path, error) && output.Write(content, error);
}

}  // namespace vxcam
