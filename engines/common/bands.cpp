#include "engines/common/bands.h"

#include <algorithm>
#include <utility>

namespace vxcam {
namespace {

// The crew that RunBands on this thread hands its bands to; none while it runs a round.
thread_local BandCrew* t_crew = nullptr;

}  // namespace

void RunBands(int count, FunctionRef<void(int band)> band) {
  if (t_crew && count > 1) return t_crew->Run(count, band);
  Thread threads[kMaxBands];
  for (int i = 0; i < count; ++i) {
    const bool wants_thread = i < count - 1 && i < kMaxBands;
    if (!wants_thread || !threads[i].Start([band, i] { band(i); })) band(i);
  }
}

bool HandsBandsToCrew() { return t_crew != nullptr; }

int KeptCrewSize() { return t_crew ? t_crew->crew_.size() : 0; }

BandCrew::BandCrew(int size) : outer_(std::exchange(t_crew, this)), crew_(size) {}

BandCrew::~BandCrew() { t_crew = outer_; }

void BandCrew::Run(int count, FunctionRef<void(int band)> band) {
  // Hidden while it is busy, so that bands that run bands of their own cannot re-enter it.
  t_crew = nullptr;
  crew_.Run(count, band);
  t_crew = this;
}

}  // namespace vxcam
