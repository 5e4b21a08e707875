#include "examples/picture/save_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vxcam {
namespace {

// The permissions that open() gives a new file asked for with 0666: those that the umask leaves.
// Setting the umask is the one way to learn it that every system has, and it changes the umask of
// every thread for a moment, so it is learnt once, as the program starts and before any thread.
const mode_t kNewFileMode = [] {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}();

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

// A draft: its name in the folder that it is made in, which stays open while it exists.
struct Draft {
  int folder;
  char name[sizeof(".vxcam.XXXXXX")] = ".vxcam.XXXXXX";
};

// The draft that is being written, for the signals' handler; one at a time.
std::atomic<const Draft*> current_draft = nullptr;
static_assert(std::atomic<const Draft*>::is_always_lock_free, "it is read in a signal handler");

// The handler is installed to be reset as it is entered, so the signal, raised again, ends the
// program as soon as the handler returns.
void RemoveDraftAndEnd(int signal) {
  if (const Draft* draft = current_draft.load()) unlinkat(draft->folder, draft->name, 0);
  raise(signal);
}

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

// Makes `draft` a new file of a name of its own in its folder, as mkstemp makes one, and returns
// its descriptor, open for writing, or -1 with errno set.
int MakeDraft(Draft& draft) {
  constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int kTries = 100;
  char* const unique = std::strchr(draft.name, 'X');
  const size_t length = std::strlen(unique);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    uint64_t number = UnforeseenNumber();
    for (size_t i = 0; i < length; ++i, number /= sizeof kLetters - 1)
      unique[i] = kLetters[number % (sizeof kLetters - 1)];
    const int descriptor =
        openat(draft.folder, draft.name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

// Writes all of `content` to `file`, and closes it. When it cannot, errno says why.
bool WriteAndClose(std::FILE* file, std::span<const uint8_t> content) {
  const bool written =
      std::fwrite(content.data(), 1, content.size(), file) == content.size() && !std::fflush(file);
  const int cause = errno;
  if (std::fclose(file) != 0) return false;
  errno = cause;
  return written;
}

// Writes `content` over what `target` holds. When it cannot, errno says why.
bool WriteInPlace(std::span<const uint8_t> content, const std::string& target) {
  // Without O_CREAT, which a sticky folder may refuse for a file of another user.
  const int descriptor = open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  std::FILE* file = descriptor < 0 ? nullptr : fdopen(descriptor, "wb");
  if (descriptor >= 0 && !file) close(descriptor);
  return file && WriteAndClose(file, content);
}

// Gives the draft the owner and group of the file that it replaces, unless it has them already.
bool TakeOwnership(int draft, const struct stat& old) {
  struct stat made;
  if (fstat(draft, &made) != 0) return false;
  return (made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
         fchown(draft, old.st_uid, old.st_gid) == 0;
}

enum class Outcome { kReplaced, kFailed, kWriteInPlace };

// Writes `content` to a new file beside `target` and renames it over `target`. `old` is the regular
// file that `target` is, or null where there is none: the draft takes its owner, group and
// permissions, and a new file gets those that the umask leaves. Where the folder takes no draft,
// or the draft cannot take the owner and group, the old file is to be written in place instead.
// The draft is hidden, and named relative to the folder, opened once, so that its path is never
// longer than the target's. It is gone when this returns, and errno says why it failed.
Outcome Replace(std::span<const uint8_t> content, const std::string& target,
                const struct stat* old) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = target.substr(slash + 1);
  Draft draft = {.folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
  // So that this thread is not ended by a signal after the draft is made and before it is
  // published.
  const sigset_t ending = EndingSignals();
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, &ending, &mask);
  const int descriptor = draft.folder < 0 ? -1 : MakeDraft(draft);
  const int made = errno;
  const Draft* none = nullptr;
  const bool published = descriptor >= 0 && current_draft.compare_exchange_strong(none, &draft);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (descriptor < 0) {
    if (draft.folder >= 0) close(draft.folder);
    errno = made;
    const bool refused = errno == EACCES || errno == EPERM;
    return old && refused ? Outcome::kWriteInPlace : Outcome::kFailed;
  }

  Outcome outcome = Outcome::kFailed;
  if (old && !TakeOwnership(descriptor, *old)) {
    outcome = Outcome::kWriteInPlace;
    close(descriptor);
  } else {
    const mode_t mode = old ? old->st_mode & 0777 : kNewFileMode;
    std::FILE* file = fchmod(descriptor, mode) == 0 ? fdopen(descriptor, "wb") : nullptr;
    if (!file) close(descriptor);
    if (file && WriteAndClose(file, content) &&
        renameat(draft.folder, draft.name, draft.folder, name.c_str()) == 0)
      outcome = Outcome::kReplaced;
  }
  const int cause = errno;
  if (outcome != Outcome::kReplaced) unlinkat(draft.folder, draft.name, 0);
  if (published) current_draft = nullptr;
  close(draft.folder);
  errno = cause;
  return outcome;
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

bool SaveFile(std::span<const uint8_t> content, const std::string& path, std::string* error) {
  const auto fail = [error](const char* reason) {
    if (error) *error = reason;
    return false;
  };
  std::string target = path;
  struct stat kind;
  if (lstat(path.c_str(), &kind) == 0 && S_ISLNK(kind.st_mode)) {
    // What a link to nothing should make of its name is a guess, so it is not written through.
    if (stat(path.c_str(), &kind) != 0)
      return fail(errno == ENOENT ? "it is a link to nothing" : std::strerror(errno));
    // A link to a pipe, such as /dev/stdout, or to a file that was removed, as standard output may
    // be, leads to nothing with a name: it is written in place through the link.
    char* resolved = S_ISREG(kind.st_mode) ? realpath(path.c_str(), nullptr) : nullptr;
    if (!resolved && S_ISREG(kind.st_mode) && errno != ENOENT) return fail(std::strerror(errno));
    if (!resolved) return WriteInPlace(content, path) || fail(std::strerror(errno));
    target = resolved;
    std::free(resolved);
  }
  Outcome outcome = Outcome::kWriteInPlace;
  if (stat(target.c_str(), &kind) != 0) {
    // Where the path cannot be looked at, as past the system's limit on its length, what it names
    // is unknown: a new file renamed over it could replace a link, a FIFO or a file of other
    // permissions.
    if (errno != ENOENT) return fail(std::strerror(errno));
    outcome = Replace(content, target, nullptr);
  } else if (S_ISREG(kind.st_mode)) {
    // A file that may not be written is refused, as it is where it is written in place, though
    // its folder may take a draft.
    const bool writable = faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
    outcome = writable ? Replace(content, target, &kind) : Outcome::kFailed;
  }
  const bool saved = outcome == Outcome::kReplaced ||
                     (outcome == Outcome::kWriteInPlace && WriteInPlace(content, target));
  return saved || fail(std::strerror(errno));
}

}  // namespace vxcam
