#include "engines/face/detector/video/local_search.h"

#include <cstdlib>

#include "engines/face/detector/geometry.h"
#include "engines/face/detector/record.h"
#include "engines/face/detector/scan.h"
#include "engines/face/detector/votes.h"

namespace vxcam::face {
namespace {

// The other sizes that are tried, in sides of the square.
constexpr int kLargerQ10 = 1229;
constexpr int kSmallerQ10 = 853;

constexpr int kRelaxedQ10 = 683;
constexpr int kLeastBestScore = 2;
constexpr int kMostRings = 99;

// The windows of one size.
class Windows {
 public:
  Windows(const Detector& detector, int side, FdPose pose)
      : level_(LevelFor(detector.frame.View(), side)),
        search_(detector.Search(PoseForWindow(pose, level_.window_size()))) {}

  int side() const { return level_.side(); }
  int unit() const { return std::max(MulQ10(1, level_.scale()), 1); }  // pixels
  FdPose pose() const { return search_.pose; }

  int Glance(int x, int y) { return Classify(x, y, kKeepPose); }
  int Score(int x, int y) { return Classify(x, y, kAlternateModel); }

 private:
  static FdLevel LevelFor(const FdIntegrals& integrals, int side) {
    const int window_size = side >= kLargeWindow ? kLargeWindow : kSmallWindow;
    return {integrals, window_size, side * kOneQ10 / window_size + 1};
  }

  int Classify(int x, int y, unsigned request) {
    return FdClassifyWindow(level_, search_, x, y, request | kMeasureContrast);
  }

  const FdLevel level_;
  FdSearch search_;
};

// The window origins that lie within a quarter of the side of the expected one, ends included.
struct Reach {
  Reach(FbPoint centre, int side, FbRect region)
      : low{std::max(centre.x - side / 2 - side / 4, region.x + 1),
            std::max(centre.y - side / 2 - side / 4, region.y + 1)},
        high{std::min(low.x + 2 * (side / 4), Right(region) - 1 - side),
             std::min(low.y + 2 * (side / 4), Bottom(region) - 1 - side)} {}

  bool Contains(int x, int y) const {
    return x >= low.x && x <= high.x && y >= low.y && y <= high.y;
  }

  FbPoint low;
  FbPoint high;
};

class LocalSearch {
 public:
  LocalSearch(const Detector& detector, FbRect square, FdPose pose, int least_step)
      : detector_(detector), square_(square), pose_(pose), least_step_(least_step) {}

  std::optional<Detection> Run(bool relaxed) {
    const int side = square_.width;
    if (Walk(side)) return PreferLarger();
    if (Walk(MulQ10(side, kLargerQ10)) || Walk(MulQ10(side, kSmallerQ10)))
      return Best(cluster_sum_);
    const int threshold = relaxed ? MulQ10(kPassThreshold, kRelaxedQ10) : kPassThreshold;
    if (votes_.best_score < kLeastBestScore || votes_.sum < threshold) return {};
    return Best(votes_.sum);
  }

 private:
  Detection Best(int score) const { return {votes_.best, best_pose_, score, cluster_hits_, true}; }

  // Rings of windows from the middle outward. True as soon as one cluster is proof enough.
  bool Walk(int side) {
    if (side < kSmallWindow) return false;
    Windows windows(detector_, side, pose_);
    const Reach reach(Centre(square_), side, detector_.frame.integrals.region);
    const FbPoint middle = {(reach.low.x + reach.high.x) / 2, (reach.low.y + reach.high.y) / 2};
    const FbPoint step = {
        std::max(MulQ10(side, detector_.variant.horizontal_margin_q10), least_step_),
        std::max(MulQ10(side, kVerticalMarginQ10), least_step_)};
    const int last_ring =
        std::min(std::max((reach.high.x - middle.x) / step.x, (reach.high.y - middle.y) / step.y),
                 kMostRings - 1);
    for (int ring = 0; ring <= last_ring; ++ring) {
      for (int row = -ring; row <= ring; ++row) {
        for (int column = -ring; column <= ring;) {
          // A hit is always followed up by its neighbour on the right, on the ring or off it.
          while (Probe(windows, reach, middle.x + column * step.x, middle.y + row * step.y)) {
            if (accepted_) return true;
            ++column;
          }
          column = std::abs(row) == ring ? column + 1 : std::max(column + 1, ring);
        }
      }
    }
    return false;
  }

  // A window that passes begins a cluster, to which its eight neighbours add their scores.
  bool Probe(Windows& windows, const Reach& reach, int x, int y) {
    const int score = reach.Contains(x, y) ? windows.Glance(x, y) : kWindowOutside;
    if (score <= 0) return false;
    cluster_sum_ = 0;
    Vote(windows, score, x, y);
    cluster_hits_ = 0;
    constexpr FbPoint kAround[] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                   {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    for (const auto [dx, dy] : kAround) {
      const FbPoint at = {x + dx * windows.unit(), y + dy * windows.unit()};
      if (!reach.Contains(at.x, at.y)) continue;
      Vote(windows, windows.Score(at.x, at.y), at.x, at.y);
      accepted_ = !detector_.tuning.dense_neighbourhoods && cluster_hits_ > 0 &&
                  cluster_sum_ >= kPassThreshold;
      if (accepted_) break;
    }
    return true;
  }

  void Vote(const Windows& windows, int score, int x, int y) {
    if (score <= 0) return;
    if (score > votes_.best_score) best_pose_ = windows.pose();
    votes_.Add(score, x, y, windows.side());
    cluster_sum_ += score;
    ++cluster_hits_;
  }

  // A face that comes closer goes on passing at its old size, so the next one gets its chance.
  Detection PreferLarger() const {
    Windows windows(detector_, MulQ10(square_.width, kLargerQ10), pose_);
    const int growth = (windows.side() - square_.width) / 2;
    WindowVotes larger;
    for (const auto [dx, dy] : {FbPoint{0, 0}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}}) {
      const int x = votes_.best.x - growth + dx * windows.unit();
      const int y = votes_.best.y - growth + dy * windows.unit();
      larger.Add(windows.Score(x, y), x, y, windows.side());
      if (larger.count == 0) break;
    }
    if (larger.best_score < votes_.best_score) return Best(cluster_sum_);
    return {larger.best, windows.pose(), larger.sum, larger.count, true};
  }

  const Detector& detector_;
  const FbRect square_;
  const FdPose pose_;
  const int least_step_;
  WindowVotes votes_;  // of all sizes
  FdPose best_pose_;
  int cluster_sum_ = 0;  // of the latest cluster
  int cluster_hits_ = 0;
  bool accepted_ = false;
};

}  // namespace

FbRect FdSquareBox(FbRect bounds, FbRect rect) {
  const int side = (rect.width + rect.height) / 2;
  const int odd = side % 2;
  const int x = std::clamp(Centre(rect).x, 0, bounds.width - 2);
  const int y = std::clamp(Centre(rect).y, 0, bounds.height - 2);
  const int half =
      std::min({side / 2, x, y, bounds.width - 1 - odd - x, bounds.height - 1 - odd - y});
  return {x - half, y - half, 2 * half + odd, 2 * half + odd};
}

FbRect LocalSearchRegion(FbRect bounds, FbRect square) {
  const int side = MulQ10(square.width, kLargerQ10);
  const int before = side / 2 + side / 4 + 1;
  const int extent = side + 2 * (side / 4) + 1;
  return FitBox({Centre(square).x - before, Centre(square).y - before, extent, extent}, bounds);
}

FbStatus FdDetectLocal(Detector& detector, FbRect square, FdPose pose, int least_step,
                       bool relaxed) {
  if (square.width != square.height) return kFdNoFace;
  const std::optional<Detection> found =
      LocalSearch(detector, square, pose, least_step).Run(relaxed);
  return found ? FdRecordDetection(detector, *found) : FbStatus{kFdNoFace};
}

}  // namespace vxcam::face
