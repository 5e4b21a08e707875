/*
 * Votes on a window that Score has let through, first at the pair's first scale and then at its
 * second. One WindowVotes runs through both rounds, so the best place of the first round becomes
 * the centre of the second, and the final sum spans both scales. Distances, neighbour count and
 * gain are fixed on construction, so the detector's tuning and frame must be set up before that.
 */
#include "engines/face/detector/neighbourhood.h"

#include "engines/face/detector/geometry.h"

namespace vxcam::face {
namespace {

// The last four of each are for dense neighbourhoods.
constexpr FbPoint kCornersFirst[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                                     {0, -1},  {-1, 0}, {0, 1},  {1, 0}};
// With four neighbours, the first scale tries the corners and the second the sides, so between
// them they still cover all eight directions.
constexpr FbPoint kSidesFirst[] = {{0, -1},  {-1, 0}, {1, 0},  {0, 1},
                                   {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};

// A longer side of half kSmallFrameSide gives 1024 + 512, which multiplies the sum of votes by
// 1.5. From kSmallFrameSide up the sum stays as it is.
int SmallFrameGainQ10(const Detector& detector) {
  const int longer_side = std::max(detector.frame_width, detector.frame_height);
  return kOneQ10 + (longer_side < kSmallFrameSide ? longer_side * kOneQ10 / kSmallFrameSide : 0);
}

}  // namespace

NeighbourhoodScorer::NeighbourhoodScorer(const Detector& detector, const ScalePair& pair)
    : first_(detector.frame.View(), pair.window_size, pair.first),
      second_(detector.frame.View(), pair.window_size, pair.second),
      search_(detector.Search({})),
      // In a still picture the neighbours borrow the contrast of their centre.
      neighbour_request_(kAlternateModel | (detector.settings.video() ? kMeasureContrast : 0)),
      neighbour_count_(detector.tuning.dense_neighbourhoods ? 8 : 4),
      first_distance_(HalfMargin(detector.variant, first_.side())),
      second_distance_(HalfMargin(detector.variant, second_.side())),
      gain_q10_(SmallFrameGainQ10(detector)) {}

std::optional<Detection> NeighbourhoodScorer::Confirm(int x, int y, FdSearch& search) const {
  WindowVotes votes;
  votes.Add(FdClassifyWindow(first_, search, x, y, kAlternateModel), x, y, first_.side());
  // A window that wins no vote from the alternate model ends here, before its neighbours and the
  // second scale cost anything.
  if (votes.count == 0) return {};
  AddNeighbours(first_, search, {x, y}, first_distance_, kCornersFirst, votes);

  const FbPoint best = {votes.best.x, votes.best.y};
  // The normaliser in `search` was measured at the first scale, so this window has its own
  // contrast measured.
  votes.Add(FdClassifyWindow(second_, search, best.x, best.y, kAlternateModel | kMeasureContrast),
            best.x, best.y, second_.side());
  AddNeighbours(second_, search, best, second_distance_, kSidesFirst, votes);
  return Detection{votes.best, search.pose, MulQ10(votes.sum, gain_q10_), votes.count};
}

void NeighbourhoodScorer::AddNeighbours(const FdLevel& level, FdSearch& search, FbPoint centre,
                                        FbPoint distance, std::span<const FbPoint, 8> directions,
                                        WindowVotes& votes) const {
  for (const FbPoint direction : directions.first(neighbour_count_)) {
    const int x = centre.x + direction.x * distance.x;
    const int y = centre.y + direction.y * distance.y;
    votes.Add(FdClassifyWindow(level, search, x, y, neighbour_request_), x, y, level.side());
  }
}

}  // namespace vxcam::face
