// Holding signals off a thread for the span of a step that they must not cut into.
#pragma once

#include <signal.h>

namespace vxcam {

// Holds a set of signals off this thread while it lives: one that comes meanwhile is handled as
// this ends, with the mask as it was before. A signal that this thread's own call raised, as the
// SIGPIPE of a write to a pipe whose reader has left (Raised), is taken away unseen instead, since
// the call's error already tells of it, and so is any SIGPIPE that this process raised while it
// held it, whichever call under the hold wrote; one sent by another program meanwhile still comes.
// The threads started meanwhile keep the signals held for good.
class SignalsHeld {
 public:
  // SIGPIPE alone, so that a write to a pipe or socket whose reader has left fails with EPIPE.
  static SignalsHeld BrokenPipe();
  // Every signal that ends the program by its default action (see TidyOutputOnEndingSignals), so
  // that their handler never sees a draft half named, renamed or removed.
  static SignalsHeld Ending();

  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // Says that this thread's own call raised `signal`, which is one of those held.
  void Raised(int signal);

 private:
  explicit SignalsHeld(const sigset_t& held);

  sigset_t held_;
  sigset_t before_;
  sigset_t raised_;
};

}  // namespace vxcam
