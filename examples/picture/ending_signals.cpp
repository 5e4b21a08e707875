#include "examples/picture/ending_signals.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace vxcam {
namespace {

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

std::atomic<const DraftName*> current_draft = nullptr;
std::atomic<int> in_place = -1;
std::atomic<size_t> in_place_size = 0;
std::atomic<int> stream = -1;
std::atomic<size_t> stream_size = 0;
std::atomic<size_t> stream_written = 0;
std::atomic<bool> stream_to_reader = false;
std::atomic<bool> replaced = false;
std::atomic<void (*)(int, Tidied)> say_tidied = nullptr;
static_assert(std::atomic<const DraftName*>::is_always_lock_free, "it is read in a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "it is read in a signal handler");
static_assert(std::atomic<size_t>::is_always_lock_free, "it is read in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "it is read in a signal handler");

// The handler is installed to be reset as it is entered, so the signal, raised again, ends the
// program as soon as the handler returns. A file written in place is written from its start in
// one pass, so where it stands is how much of the new content it holds.
void TidyAndEnd(int signal) {
  const Tidied tidied = TidyOutput();
  if (const auto say = say_tidied.load()) say(signal, tidied);
  raise(signal);
}

}  // namespace

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndingSignal([&set](int signal) { sigaddset(&set, signal); });
  return set;
}

Tidied TidyOutput() {
  if (const DraftName* draft = current_draft.load()) unlinkat(draft->folder, draft->name, 0);
  if (replaced.load()) return Tidied::kWhole;
  if (stream.load() >= 0) {
    // A write that the signal cut into has not been counted yet, and may have written a part.
    const size_t written = stream_written.load();
    if (!stream_to_reader.load() || written == 0) return Tidied::kStream;
    return written >= stream_size.load() ? Tidied::kAllToReader : Tidied::kPartToReader;
  }
  const int file = in_place.load();
  if (file < 0) return Tidied::kAsItWas;
  const off_t written = lseek(file, 0, SEEK_CUR);
  if (written <= 0) return Tidied::kAsItWas;
  (void)ftruncate(file, written);
  return size_t(written) >= in_place_size.load() ? Tidied::kWhole : Tidied::kCutShort;
}

void SayOnEndingSignal(void (*say)(int signal, Tidied tidied)) { say_tidied.store(say); }

void TidyOutputOnEndingSignals() {
  struct sigaction action = {};
  action.sa_handler = TidyAndEnd;
  action.sa_mask = EndingSignals();
  action.sa_flags = SA_RESETHAND;
  ForEachEndingSignal([&action](int signal) {
    // One that is ignored, as nohup ignores SIGHUP, or that has a handler, is left so.
    struct sigaction before;
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
      sigaction(signal, &action, nullptr);
  });
}

void ClaimDraft(const DraftName* draft) {
  const DraftName* none = nullptr;
  if (current_draft.compare_exchange_strong(none, draft)) replaced.store(false);
}

void ReleaseDraft(const DraftName* draft) { current_draft.compare_exchange_strong(draft, nullptr); }

void OutputReplaced(const DraftName* draft) {
  replaced.store(true);
  ReleaseDraft(draft);
}

void OutputWhole() {
  replaced.store(true);
  in_place.store(-1);
  stream.store(-1);
}

void WatchStream(int descriptor, size_t size) {
  if (descriptor >= 0) {
    struct stat kind;
    replaced.store(false);
    stream_to_reader.store(
        fstat(descriptor, &kind) == 0 &&
        (S_ISFIFO(kind.st_mode) || S_ISSOCK(kind.st_mode) || S_ISCHR(kind.st_mode)));
    stream_size.store(size);
    stream_written.store(0);
  }
  stream.store(descriptor);
}

void Wrote(int descriptor, size_t bytes) {
  if (descriptor >= 0 && stream.load() == descriptor) stream_written.fetch_add(bytes);
}

void WatchInPlace(int file, size_t size) {
  if (file >= 0) replaced.store(false);
  in_place_size.store(size);
  in_place.store(file);
}

}  // namespace vxcam
