// Seeded random numbers that do not depend on the standard library or on the thread that draws
// them.
#pragma once

#include <cmath>
#include <cstdint>

namespace vxcam::dataset {

// SplitMix64.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  // An independent generator for item `index` of a parallel loop.
  Random Fork(uint64_t index) const { return Random(Random(state_ ^ Random(index).Next()).Next()); }

  uint64_t Next() {
    uint64_t z = state_ += 0x9e3779b97f4a7c15;
    z = (z ^ z >> 30) * 0xbf58476d1ce4e5b9;
    z = (z ^ z >> 27) * 0x94d049bb133111eb;
    return z ^ z >> 31;
  }

  int Below(size_t count) { return int((Next() >> 32) * count >> 32); }
  float Uniform(float low, float high) { return low + (high - low) * 0x1p-24f * (Next() >> 40); }
  float LogUniform(float low, float high) { return low * std::pow(high / low, Uniform(0, 1)); }
  float Within(float limit) { return Uniform(-limit, limit); }
  bool Chance(float probability) { return Uniform(0, 1) < probability; }

 private:
  uint64_t state_;
};

}  // namespace vxcam::dataset
