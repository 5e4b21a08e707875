// The noise model's tables.
#include "engines/superphoto/core/noise_model.h"

#include "engines/common/numeric.h"
#include "vxcam/superphoto.h"

namespace vxcam::superphoto {
namespace {

// Shifts the sharpening and denoising strengths in a Tuning, either by a given noise level or by
// ISO. Where no ISO is known, one is estimated from the merge's residual, and the tables below are
// interpolated at it. Both adjustments change the Tuning in place, so repeating one adds its shift
// again.
constexpr ByIso kSharpenOffset = {0, 0, 0, 0, 0, -1, -2};
constexpr ByIso kLumaDenoiseOffset = {0, 1, 1, 1, 1, 2, 3.5};
constexpr ByIso kChromaDenoiseOffset = {0, 0, 0, 0, 1.5, 2.5, 4};

// Two straight lines: from the lowest ISO at `start` to 1000 at `knee`, and on to 2000 at `end`.
struct IsoEstimate {
  // With the gentle estimate, 7.25 lies halfway from 4.5 to 10 and gives 550, and 10.5 gives 1500.
  int operator()(float residual) const {
    if (residual < start) return SaturateCast(lowest);
    if (residual > end) return 2000;
    return SaturateCast(residual < knee ? lowest + (residual - start) * first_slope
                                        : 1000 + (residual - knee) * second_slope);
  }

  float lowest;
  float start, knee, end;
  // Members are initialized in the order of declaration, so the slopes must stay below the values
  // they are computed from.
  float first_slope = (1000 - lowest) / (knee - start);
  float second_slope = 1000 / (end - knee);
};
constexpr IsoEstimate kGentleEstimate = {100, 4.5, 10, 11};
constexpr IsoEstimate kSteepEstimate = {200, 2, 6.5, 8};

}  // namespace

void vdAdjustForNoiseLevel(Tuning& tuning) {
  if (tuning.noiseLevel < 0) return;
  // A level of 16 gives 1 step and 36 gives 3: the latter adds 3 to the denoising and takes 1 off
  // the sharpening.
  const float steps = std::clamp(SaturateCast(std::sqrt(double{tuning.noiseLevel}) - 3), -3, 3);
  for (float* denoise : {&tuning.lumaDenoise, &tuning.chromaDenoise}) {
    if (*denoise > 0) *denoise = std::clamp(std::trunc(*denoise + steps), 0.f, kMostDenoise);
  }
  if (tuning.sharpenAmount > 0 && !tuning.keepSharpen) {
    tuning.sharpenAmount = std::clamp(tuning.sharpenAmount + 2 - steps, 0.f, kMostSharpen);
  }
}

float vdTuneFromResidualNoise(Tuning& tuning, float zoom, float luma_residual) {
  const int iso = tuning.iso > 0 ? tuning.iso : vdResidualToIso(luma_residual);
  const auto at_iso = [&](const ByIso& row) { return vdInterpolateTable(kIsoSteps, &row[0], iso); };
  // A zoom of 1 adds nothing, a zoom of 2 adds 3. The cap applies before the ISO offset, and the
  // secondary sharpening takes its share of this value, not of the offset one.
  const float sharpen = std::min(zoom * 3 - 3 + tuning.sharpenAmount, kMostSharpen);
  tuning.sharpenAmount = sharpen + at_iso(kSharpenOffset);
  tuning.secondarySharpen = sharpen * at_iso(kSecondarySharpenShare);
  tuning.lumaDenoise += at_iso(kLumaDenoiseOffset);
  tuning.chromaDenoise += at_iso(kChromaDenoiseOffset);
  return at_iso(kChromaDenoiseOffset);
}

int vdResidualToIso(float residual) { return kGentleEstimate(residual); }

}  // namespace vxcam::superphoto

int vdResidualToIsoSteep(float residual) { return vxcam::superphoto::kSteepEstimate(residual); }

float vdInterpolateTable(const int* knots, const int* values, int n, int x) {
  // Tested here because the span version reads the first knot without asking.
  if (!knots || !values || n < 1) return 0;
  return vxcam::superphoto::vdInterpolateTable({knots, size_t(n)}, values, x);
}
