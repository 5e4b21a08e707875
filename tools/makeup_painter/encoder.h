// Writes the format that engines/beauty/templates reads.
#pragma once

#include <span>

#include "engines/beauty/templates/lzw.h"
#include "tools/makeup_painter/drawings.h"

namespace vxcam::makeup {

// Clears the dictionary whenever it has `max_entries`.
std::vector<uint8_t> LzwEncode(std::span<const uint8_t> bytes,
                               int max_entries = beauty::kLzwMaxEntries);

// The blobs of an FbTemplateList.
std::vector<uint8_t> EncodeList(std::span<const Drawing> drawings);

}  // namespace vxcam::makeup
