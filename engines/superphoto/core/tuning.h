// The strengths that a run works with, and how the caller's ten values become them.
#pragma once

#include <array>

namespace vxcam::superphoto {

// As described at VDSuperPhoto_Process. The defaults turn every filter off.
struct VDSuperPhotoRunParameters {
  bool operator==(const VDSuperPhotoRunParameters&) const = default;

  int lumaDenoise = 0;
  int chromaDenoise = 0;
  int sharpenAmount = 0;
  int toneMapLevel = 0;
  int iso = -1;
  float noiseLevel = -1;
  int curveLevel = 0;
  int curveParamA = 0;
  int curveParamB = 0;
  int ghostSensitivity = 60;
};

enum class LumaFilter { kRange, kBlockMatch };

struct Tuning {
  float lumaDenoise = 0;
  float chromaDenoise = 0;
  float sharpenAmount = 0;     // before the denoising
  float secondarySharpen = 0;  // after it, or after the resize
  int toneMapLevel = 0;
  int iso = -1;
  float noiseLevel = -1;
  int curveLevel = 0;
  int curveParamA = 0;
  int curveParamB = 0;
  int ghostSensitivity = 60;

  bool skipNoiseModel = true;
  bool keepSharpen = false;  // from the noise level's adjustment
  LumaFilter lumaFilterMode = LumaFilter::kRange;
};

inline constexpr float kMostDenoise = 10;
inline constexpr float kMostSharpen = 15;

// The columns of every table by ISO.
inline constexpr std::array kIsoSteps = {100, 200, 400, 800, 1200, 1600, 3000};
using ByIso = std::array<float, kIsoSteps.size()>;
inline constexpr ByIso kSecondarySharpenShare = {0.6f, 0.5f, 0.4f, 0.3f, 0.25f, 0.25f, 0.25f};

void vdLimitSuperPhotoRuntimeParameters(VDSuperPhotoRunParameters& parameters);
void vdSetSuperPhotoRunParameters(VDSuperPhotoRunParameters parameters, Tuning& tuning);

// Sets the secondary sharpening. A known ISO also replaces the three strengths.
void vdTuneParemtersBasedOnISO(Tuning& tuning, float zoom, bool crop);

inline void vdSetEngineISO(int iso, Tuning& tuning) { tuning.iso = iso; }

}  // namespace vxcam::superphoto
