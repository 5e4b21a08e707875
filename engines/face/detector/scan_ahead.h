// What the chunks of a scan's batch find ahead of its walk, each for its own windows.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "engines/face/detector/record.h"

namespace vxcam::face {

// The first of a window's poses, from some pose on, at which it hits, if any.
struct FirstHit {
  size_t pose = 0;  // in the walk's poses
  std::optional<Detection> detection;
};

// The first hits of the windows that a chunk's sieve passed, found on the chunk's thread ahead of
// the walk, in raster order. A passed window that is not held missed at every pose, unless the
// store was full before it came: the walk scores those itself.
class ScoredAhead {
 public:
  // A chunk's windows are a few hundred at most, of which our pictures have shown up to a dozen
  // or so hits; past this many the walk scores the rest itself.
  static constexpr int kCapacity = 64;

  void Clear() {
    count_ = 0;
    end_ = kUnbounded;
  }

  // After the windows before it. False when the store is full, which ends it at (x, y).
  bool Add(int x, int y, const FirstHit& first) {
    if (count_ == kCapacity) {
      end_ = {y, x};
      return false;
    }
    hits_[count_++] = {{y, x}, first};
    return true;
  }

  // Of a window that passed: nothing when it was not scored ahead.
  std::optional<FirstHit> Find(int x, int y) const {
    const std::pair key = {y, x};
    if (key >= end_) return {};
    const Hit* end = hits_.data() + count_;
    const Hit* hit = std::lower_bound(hits_.data(), end, key,
                                      [](const Hit& held, const auto& at) { return held.at < at; });
    return hit != end && hit->at == key ? hit->first : FirstHit{};
  }

 private:
  static constexpr std::pair kUnbounded = {INT32_MAX, INT32_MAX};

  struct Hit {
    std::pair<int, int> at;  // row and column
    FirstHit first;
  };

  int count_ = 0;
  std::pair<int, int> end_ = kUnbounded;
  std::array<Hit, kCapacity> hits_;
};

}  // namespace vxcam::face
