#include "examples/picture/signals_held.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "examples/picture/ending_signals.h"

namespace vxcam {

SignalsHeld SignalsHeld::BrokenPipe() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  return SignalsHeld(pipe);
}

SignalsHeld SignalsHeld::Ending() { return SignalsHeld(EndingSignals()); }

SignalsHeld::SignalsHeld(const sigset_t& held) : held_(held) {
  sigemptyset(&raised_);
  pthread_sigmask(SIG_BLOCK, &held, &before_);
}

void SignalsHeld::Raised(int signal) {
  // Only one that was not held already is this holder's to take away: otherwise an outer holder
  // holds it, and may have one pending that another program sent.
  if (!sigismember(&before_, signal)) sigaddset(&raised_, signal);
}

SignalsHeld::~SignalsHeld() {
  const int cause = errno;
  // A write to a pipe or socket whose reader has left raises SIGPIPE as sent by this process, from
  // whichever call under the hold made it, a note or the library's log among them: so a SIGPIPE
  // newly held is always looked for, and one that this process sent itself is taken away unseen.
  if (sigismember(&held_, SIGPIPE) && !sigismember(&before_, SIGPIPE)) sigaddset(&raised_, SIGPIPE);
  sigset_t again;
  sigemptyset(&again);
  const timespec now = {};
  siginfo_t info;
  while (!sigisemptyset(&raised_)) {
    const int taken = sigtimedwait(&raised_, &info, &now);
    if (taken < 0 && errno == EINTR) continue;
    if (taken <= 0) break;
    // Another program's comes once the mask is as it was.
    if (info.si_code != SI_USER || info.si_pid != getpid()) sigaddset(&again, taken);
  }
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&again, signal) == 1) raise(signal);
  }
  errno = cause;
}

}  // namespace vxcam
