#include "examples/picture/signals_held.h"

#include <pthread.h>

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

SignalsHeld::SignalsHeld(const sigset_t& held) {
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
  const timespec now = {};
  while (!sigisemptyset(&raised_)) {
    const int taken = sigtimedwait(&raised_, nullptr, &now);
    if (taken > 0)
      sigdelset(&raised_, taken);
    else if (errno != EINTR)
      break;
  }
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  errno = cause;
}

}  // namespace vxcam
