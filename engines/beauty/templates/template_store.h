// The make-up pictures that are compiled into the library. tools/makeup_painter draws them.
#pragma once

#include "engines/common/plane.h"

namespace vxcam::beauty {

// `count` blobs, one after the other. All words are 32 bits, little-endian.
//   blob:     kind (2), stream length, LZW stream
//   decoded:  width, height, has shading, has opacity, then each plane that it has
struct FbTemplateList {
  int count;
  std::span<const uint8_t> blobs;
};

// All show the left eye. Only the rings have shading.
extern const FbTemplateList kEyelashTemplates;    // 6 upper styles, then 6 lower; kLashCanvas
extern const FbTemplateList kEyeShadowTemplates;  // 4 styles of 3 layers; kShadowCanvas
extern const FbTemplateList kEyelinerTemplates;   // 6 styles; kLashCanvas
extern const FbTemplateList kCrescentTemplates;   // 1, of 150 x 100
extern const FbTemplateList kIrisRingTemplates;   // 5; the longer side is the iris's diameter

struct FbTemplate {
  HeapArray<uint8_t> bytes;  // owns the planes
  Plane shading;             // luma; null when the template has none
  Plane opacity;             // 255 is opaque
};

// kFbBadArgument for an index outside the list; kFbNoMemory when it cannot be decoded or its
// sizes disagree with the bytes decoded; kFbNothingDone when it has no opacity or `loaded` already
// holds a template. Only kFbOk changes `loaded`.
[[nodiscard]] FbStatus FbTemplateLoad(FbHeap* heap, const FbTemplateList& list, int index,
                                      FbTemplate& loaded);

}  // namespace vxcam::beauty
