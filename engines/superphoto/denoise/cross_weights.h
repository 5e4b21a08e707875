// Range weights for the crosses of sixteen pixels at once, by vector shuffles.
#pragma once

#include "engines/superphoto/denoise/grid.h"
#include "engines/superphoto/denoise/range_weights.h"
#include "engines/superphoto/runtime/byte_vector.h"

namespace vxcam::superphoto {

inline constexpr int kLanes = sizeof(ByteVector);
using CrossLanes = std::array<ByteVector, kCrossPoints>;

// A shuffle looks up one page of sixteen distances. Only the pages that the samples reach and in
// which the table still changes are visited: in a calm region, one.
class CrossWeights {
 public:
  static constexpr int kMaxWeight = 64;

  // The table is taken to be symmetric, and limited to 0 ... kMaxWeight.
  explicit CrossWeights(const RangeWeights& weights) {
    for (int distance = 0; distance < 256; ++distance) {
      pages_[distance] = uint8_t(std::clamp(weights[distance], 0, kMaxWeight));
      if (distance > 0 && pages_[distance] != pages_[distance - 1]) farthest_ = uint8_t(distance);
    }
  }

  CrossLanes Of(const CrossLanes& samples, ByteVector reference) const {
    CrossLanes distances, weights;
    ByteVector largest{};
    for (int k = 0; k < kCrossPoints; ++k) {
      const ByteVector distance = Max(samples[k], reference) - Min(samples[k], reference);
      distances[k] = Min(distance, ByteVector{} + farthest_);
      largest = Max(largest, distances[k]);
      weights[k] = Shuffle(LoadBytes(pages_), distances[k]);
    }
    for (const uint8_t* page = pages_ + kLanes; Any(largest >= kLanes); page += kLanes) {
      const ByteVector first = ByteVector{} + uint8_t(page - pages_);
      for (int k = 0; k < kCrossPoints; ++k) {
        weights[k] = distances[k] >= first ? Shuffle(LoadBytes(page), distances[k]) : weights[k];
      }
      largest = Max(largest, ByteVector{} + kLanes) - kLanes;
    }
    return weights;
  }

 private:
  static ByteVector Min(ByteVector a, ByteVector b) { return a < b ? a : b; }
  static ByteVector Max(ByteVector a, ByteVector b) { return a > b ? a : b; }
  // In registers: a copy through memory would read a vector store back in halves, which the
  // processor cannot forward, on every page.
  static bool Any(auto lanes) {
    using Halves = uint64_t __attribute__((vector_size(16)));
    const Halves halves = reinterpret_cast<Halves>(lanes);
    return (halves[0] | halves[1]) != 0;
  }

  uint8_t pages_[256];
  uint8_t farthest_ = 0;
};

}  // namespace vxcam::superphoto
