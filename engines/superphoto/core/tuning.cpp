// The limits of the run parameters, and the strengths by ISO.
#include "engines/superphoto/core/tuning.h"

#include <algorithm>

namespace vxcam::superphoto {
namespace {

// The three tables share the columns of kIsoSteps.
constexpr ByIso kLumaDenoise = {2, 3, 3, 3, 3, 4, 5.5};
constexpr ByIso kChromaDenoise = {2, 2, 2, 2, 3.5, 4.5, 6};
constexpr ByIso kSharpen = {5, 5, 5, 5, 5, 5, 4};

constexpr float kMostSharpenForZoom = 5;

// Does not clamp: a luma strength of 11 becomes 3, not 10.
void ReplaceOutside(int& value, int low, int high, int replacement) {
  if (value < low || value > high) value = replacement;
}

}  // namespace

void vdLimitSuperPhotoRuntimeParameters(VDSuperPhotoRunParameters& parameters) {
  ReplaceOutside(parameters.lumaDenoise, 0, 10, 3);
  ReplaceOutside(parameters.chromaDenoise, 0, 10, 5);
  parameters.sharpenAmount = std::max(parameters.sharpenAmount, 0);
  // Too low turns it off, too high gives the middle level.
  ReplaceOutside(parameters.toneMapLevel, 0, 10, parameters.toneMapLevel < 0 ? 0 : 5);
  // An ISO of -1 stands for unknown, and vdTuneParemtersBasedOnISO then keeps the caller's
  // strengths.
  ReplaceOutside(parameters.iso, 1, 16000, -1);
  if (parameters.noiseLevel <= 0 || parameters.noiseLevel > 100) parameters.noiseLevel = -1;
  ReplaceOutside(parameters.curveLevel, 0, 10, 5);
  ReplaceOutside(parameters.curveParamA, 0, 10, 5);
  ReplaceOutside(parameters.curveParamB, 0, 10, 5);
  ReplaceOutside(parameters.ghostSensitivity, 0, 100, 60);
}

// Replaces the whole tuning, so the members that are not listed fall back to their defaults,
// secondarySharpen and lumaFilterMode among them. Call it before anything that adjusts the tuning.
// The caller's parameters stay as they were.
void vdSetSuperPhotoRunParameters(VDSuperPhotoRunParameters parameters, Tuning& tuning) {
  vdLimitSuperPhotoRuntimeParameters(parameters);
  tuning = {.lumaDenoise = float(parameters.lumaDenoise),
            .chromaDenoise = float(parameters.chromaDenoise),
            .sharpenAmount = float(parameters.sharpenAmount),
            .toneMapLevel = parameters.toneMapLevel,
            .iso = parameters.iso,
            .noiseLevel = parameters.noiseLevel,
            .curveLevel = parameters.curveLevel,
            .curveParamA = parameters.curveParamA,
            .curveParamB = parameters.curveParamB,
            .ghostSensitivity = parameters.ghostSensitivity};
}

void vdTuneParemtersBasedOnISO(Tuning& tuning, float zoom, bool crop) {
  // Finds the first step that is not below the ISO, or the last column above 3000. ISO 500 gives
  // column 3; at zoom 2 the sharpening is then 5 + 1 = 6 and the secondary 0.3 * 6 = 1.8. An
  // unknown ISO stays at column 0, for a share of 0.6.
  size_t column = 0;
  if (tuning.iso > 0) {
    while (column + 1 < kIsoSteps.size() && kIsoSteps[column] < tuning.iso) ++column;
    tuning.lumaDenoise = kLumaDenoise[column];
    tuning.chromaDenoise = kChromaDenoise[column];
    tuning.sharpenAmount = kSharpen[column] + std::min(zoom / 2, kMostSharpenForZoom);
  } else {
    // Only a crop adds sharpness for its zoom here, even to an amount of 0.
    const float for_zoom = crop ? std::min(zoom, kMostSharpenForZoom) : 0;
    tuning.sharpenAmount = std::min(tuning.sharpenAmount + for_zoom, kMostSharpen);
  }
  tuning.secondarySharpen = kSecondarySharpenShare[column] * tuning.sharpenAmount;
}

}  // namespace vxcam::superphoto
