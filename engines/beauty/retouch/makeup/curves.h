// The fixed tone curves of teeth and eyes.
#pragma once

#include "engines/beauty/image/level_tables.h"

namespace vxcam::beauty {

// Teeth: more contrast in luma, and yellow and red drawn toward neutral.
extern const YccTables FbLutPassTables;

// Eyes: brighter middle tones, and a fifth to a quarter more saturation.
extern const YccTables kEyeCurves;

// The curves applied to `level` / 256.
inline YccTables AtLevel(const YccTables& curves, int level) {
  const int weight_q12 = 16 * level;
  return {MixCurve(curves.y, weight_q12), MixCurve(curves.cb, weight_q12),
          MixCurve(curves.cr, weight_q12)};
}

}  // namespace vxcam::beauty
