// The short memories that a face keeps from frame to frame.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace vxcam::face {

// The last kCapacity values pushed since it was cleared.
template <typename T, int kCapacity>
class History {
 public:
  void Push(T value) {
    std::shift_right(values_.begin(), values_.end(), 1);
    values_[0] = value;
    size_ = std::min(size_ + 1, kCapacity);
  }
  void Clear() { size_ = 0; }

  int size() const { return size_; }
  std::span<const T> values() const { return {values_.data(), size_t(size_)}; }  // newest first

 private:
  std::array<T, kCapacity> values_ = {};
  int size_ = 0;
};

// Scores of a face or an eye: positive for, negative against, 0 undecided.
template <int kCapacity>
struct Verdicts {
  void Record(int score, int vote) {
    latest = score;
    tally += vote;
    history.Push(score);
  }

  // Keeps old frames from outvoting new ones for long.
  void LimitTally() { tally = std::clamp(tally, -2, 2); }

  void Inherit(const Verdicts& earlier) {
    tally += earlier.tally;
    history = earlier.history;
  }

  // At least 1. Scores against count as 0.
  int Mean() const {
    int sum = 0;
    for (int score : history.values()) sum += std::max(score, 0);
    return std::max(sum / std::max(history.size(), 1), 1);
  }

  int latest = 0;
  int tally = 0;  // votes for less votes against
  History<int, kCapacity> history;
};

}  // namespace vxcam::face
