// The engine's quicksort, largest first.
//
// It is not stable, and the order in which it leaves equal keys decides which corners and frames
// are kept: a library sort would make that depend on the platform.
#pragma once

#include <cstdint>
#include <span>

namespace vxcam::superphoto {

void vdSortDescending(std::span<float> values);
void vdSortDescendingInt(std::span<int32_t> values);

// Each key has an entry of `companion`, which moves with it.
void vdSortDescendingWithIndex(std::span<float> keys, std::span<int32_t> companion);
void vdSortDescendingIntWithIndex(std::span<int32_t> keys, std::span<int32_t> companion);

// Only the `leading` largest keys are sure to end up in order.
void vdPartialSortDescendingInt(std::span<int32_t> keys, std::span<int32_t> companion, int leading);

}  // namespace vxcam::superphoto
