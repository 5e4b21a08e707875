// From the five channel scores to an age class and a gender.
#pragma once

#include "engines/face/age_gender/model.h"

namespace vxcam::face::age_gender {

struct Finding {
  int32_t code = kFaUndecided;
  int32_t confidence = 0;
  bool operator==(const Finding&) const = default;
};

struct Verdict {
  Finding age;
  Finding gender;
};

// A tracked face's last ten scores; those that it has not had yet count as 0.
class ScoreHistory {
 public:
  void Add(const Scores& scores);
  void Rewind() { next_ = 0; }

  // Without each channel's lowest and highest score.
  Scores TrimmedMeans() const;

 private:
  static constexpr int kLength = 10;

  int32_t rings_[kChannelCount][kLength] = {};
  int next_ = 0;
};

inline constexpr int kTrackedMarginShift = 3;

// A margin of 65536 << margin_shift is a confidence of 100. The age keeps its earlier confidence
// when the runner-up's score is exactly 0, as it is at the start of a track.
void Decide(const Scores& scores, int margin_shift, Verdict& verdict);

}  // namespace vxcam::face::age_gender
