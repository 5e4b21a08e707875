// Scores a window together with its neighbours: a true face passes the cascade at several nearby
// places and sizes, and a chance pattern at one.
#pragma once

#include <optional>

#include "engines/face/detector/record.h"
#include "engines/face/detector/votes.h"

namespace vxcam::face {

class NeighbourhoodScorer {
 public:
  NeighbourhoodScorer(const Detector& detector, const ScalePair& pair);

  const FdLevel& level() const { return first_; }

  // Small windows show too little for any but the plainest poses.
  bool Serves(FdPose pose) const {
    return first_.window_size() == kLargeWindow || (pose.yaw == 0 && IsRightAngle(pose.roll));
  }

  // Measured once for all the poses of a window.
  int Normaliser(int x, int y) const {
    return first_.Contains(x, y) ? first_.Normaliser(x, y) : kNoContrast;
  }

  // The best window of the neighbourhood, with the sum of all scores and the refined pose. Nothing
  // when the window itself is rejected, as nearly all are.
  std::optional<Detection> Score(int x, int y, FdPose pose, int normaliser) const {
    FdSearch search = search_;
    search.pose = pose;
    search.normaliser = normaliser;
    if (FdClassifyWindow(first_, search, x, y, 0) <= 0) return {};
    return Confirm(x, y, search);
  }

 private:
  std::optional<Detection> Confirm(int x, int y, FdSearch& search) const;
  void AddNeighbours(const FdLevel& level, FdSearch& search, FbPoint centre, FbPoint distance,
                     std::span<const FbPoint, 8> directions, WindowVotes& votes) const;

  const FdLevel first_;
  const FdLevel second_;
  const FdSearch search_;
  const unsigned neighbour_request_;
  const int neighbour_count_;
  const FbPoint first_distance_;
  const FbPoint second_distance_;
  const int gain_q10_;
};

}  // namespace vxcam::face
