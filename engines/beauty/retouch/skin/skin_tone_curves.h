// The curves that give skin its new tone.
#pragma once

#include "engines/beauty/analysis/skin_map.h"
#include "engines/beauty/image/level_tables.h"

namespace vxcam::beauty {

// The values of Settings::skin_tone_curve_mode.
enum class SkinToneMode { kWhiten = 1, kLighten, kDeepen, kTan, kTint };

// `level` is 0 to 255. Only kTint heeds `target`, and only its chroma.
YccTables MakeSkinToneCurves(SkinToneMode mode, int level, const SkinModel& skin, Ycc target);

}  // namespace vxcam::beauty
