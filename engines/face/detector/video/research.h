// Looks for a tracked face again, at its own pose first and then at those it can have turned to.
#pragma once

#include <array>
#include <span>

#include "engines/face/detector/detector.h"

namespace vxcam::face {

// The local searches for one face, likeliest first.
class SearchPlan {
 public:
  struct Attempt {
    FdPose pose;
    int step;

    bool operator==(const Attempt&) const = default;
  };

  SearchPlan(const Face& face, const Settings& settings, int step);

  std::span<const Attempt> attempts() const { return std::span(attempts_).first(count_); }
  bool relaxed() const { return relaxed_; }

 private:
  void Add(const Settings& settings, Attempt attempt);

  // As many as there can be distinct ones: the likeliest roll, the face's own at its five views
  // and that roll's two neighbours.
  std::array<Attempt, 8> attempts_ = {};
  int count_ = 0;
  bool relaxed_;
};

// `face` must not be in the detector's list. A detection joins that list and is settled against
// the face, which normally hands on its track and is freed. Fails only when memory runs out.
FbStatus FdResearchFace(Detector& detector, Face& face);

}  // namespace vxcam::face
