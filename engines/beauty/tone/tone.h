// Brightness and colour of the whole picture, guided by its largest face.
//
// The image is in a retouch format; `faces` is not empty and lies in it; the heap is thread-safe.
#pragma once

#include "engines/beauty/context/faces.h"
#include "engines/beauty/image/byte_table.h"

namespace vxcam::beauty {

// 1: needs much correction; 5: needs none.
struct ToneRating {
  uint8_t brightness;
  uint8_t color;
};

[[nodiscard]] FbStatus RateTone(FbHeap* heap, const FbImage& image, Faces faces,
                                ToneRating* rating);

// Levels are 0 (off) to 255. A failure changes no pixel.
[[nodiscard]] FbStatus ApplyTone(FbHeap* heap, const FbImage& image, Faces faces, int brightness,
                                 int color);

// `curve`, then a stretch of dark ... white over the whole range; with `in_gamma`, both after a
// gamma of 0.8.
ByteTable FbLevelLutPair(const ByteTable& curve, int dark, int white, bool in_gamma);

}  // namespace vxcam::beauty
