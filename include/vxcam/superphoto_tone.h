// The SuperPhoto engine's advice on a camera's tone mapping.
#pragma once

#include "vxcam/export.h"

VXCAM_BEGIN_C

// Entry j of a mapping is the output level for the input level 4 j.
enum { VD_MAPPING_SIZE = 64 };

typedef enum VDMappingType {
  VD_MAPPING_MEDIAN_GAMMA = 0,     // brings the median to mid-gray
  VD_MAPPING_STRETCHED_GAMMA = 1,  // the same between a black and a white point
  VD_MAPPING_EQUALIZED = 2,        // flattens the histogram, with limited contrast
  VD_MAPPING_ILLUMINATION = 3,     // lifts the shadows
  VD_MAPPING_GAMMA_050 = 4,        // the fixed gammas do not look at the image
  VD_MAPPING_GAMMA_075 = 5,
  VD_MAPPING_GAMMA_100 = 6,
} VDMappingType;

// Proposes a mapping for the scene that `image` (8-bit luma, no padding) shows through the
// `current` one; `suggested` may be the same array. `strength` is how far types 0 to 3 adapt to
// the scene. `level` is how far types 0 and 1 move from the current mapping: a tenth of the way at
// 0, all the way at 10. Both are limited to 0 ... 10.
//
// An unknown type, or a null argument that the type needs, writes nothing. Any thread.
VXCAM_EXPORT void VDGetSuggestedMapping(const uint8_t* image, int reserved, int width, int height,
                                        const uint8_t current[VD_MAPPING_SIZE],
                                        uint8_t suggested[VD_MAPPING_SIZE], int level, int type,
                                        int strength);

VXCAM_END_C
