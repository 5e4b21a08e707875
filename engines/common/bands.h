// Fork and join, on short-lived threads or on a crew that a caller keeps for a while.
#pragma once

#include "engines/common/crew.h"
#include "engines/common/function_ref.h"

namespace vxcam {

// Runs band(0) ... band(count - 1) side by side, one of them on the calling thread, and returns
// when all have finished. It cannot fail: a band whose thread does not start runs on the caller.
// Where a BandCrew lives on the calling thread, the bands run on it instead.
void RunBands(int count, FunctionRef<void(int band)> band);

// Whether RunBands on this thread hands its bands to a kept crew, where a band costs little, rather
// than starting a thread for each.
bool HandsBandsToCrew();

// The members of the crew that RunBands on this thread hands its bands to, the caller among them;
// 0 where it hands them to none.
int KeptCrewSize();

// Threads kept for the many short rounds of bands of one piece of work, which would otherwise start
// and end threads for each. While it lives, RunBands on the thread that made it hands its bands to
// whichever of the crew is free, that thread among them, so that one member may run several bands
// one after the other; a call from inside a band starts threads of its own. A thread that does not
// start leaves the crew smaller, and only slower. One crew a thread at a time.
class BandCrew {
 public:
  explicit BandCrew(int size);
  BandCrew(const BandCrew&) = delete;
  ~BandCrew();

 private:
  friend void RunBands(int count, FunctionRef<void(int band)> band);
  friend int KeptCrewSize();

  void Run(int count, FunctionRef<void(int band)> band);

  BandCrew* const outer_;
  Crew crew_;
};

}  // namespace vxcam
