// The file that holds the device library's noise calibrations for many frame sizes and ISO values.
#pragma once

#include <cstdint>
#include <span>

namespace vxcam {

// The data of this size's entry with the highest ISO value not above `iso`, or else of its lowest.
// The whole pack when it has no entry of this size.
const uint8_t* FindCalibration(std::span<const uint8_t> pack, uint32_t width, uint32_t height,
                               uint32_t iso);

}  // namespace vxcam
