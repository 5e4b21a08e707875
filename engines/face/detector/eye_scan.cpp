#include "engines/face/detector/eye_scan.h"

#include "engines/face/detector/cascade/classify.h"
#include "engines/face/detector/scan_crew.h"
#include "engines/face/detector/votes.h"

namespace vxcam::face {
namespace {

constexpr int kLargerQ10 = 1126;
constexpr int kSmallerQ10 = 931;

// Of a window's side.
constexpr int kStillStepQ10 = 61;
constexpr int kVideoStepQ10 = 123;

constexpr int kMostRings = 99;
constexpr int kMostRingWindows = 8 * (kMostRings - 1);

// A ring of fewer windows costs less to probe than to share.
constexpr int kLeastSharedRing = 8;
constexpr int kMostChunks = ScanCrew::kMaxChunks;
constexpr int kHitThreshold = 100;

// The summed score of a half that leaves no doubt.
constexpr int kStillPlenty = 1600;
constexpr int kVideoPlenty = 800;

// Split across the longer side. They share the middle line.
std::array<FbRect, 2> Halves(FbRect rect) {
  FbRect first = rect, second = rect;
  if (rect.width > rect.height) {
    first.width /= 2;
    second.x += first.width;
    second.width -= first.width;
  } else {
    first.height /= 2;
    second.y += first.height;
    second.height -= first.height;
  }
  return {first, second};
}

}  // namespace

struct EyeScan::Windows {
  FdLevel level;
  int side;
  int step;
};

bool EyeScan::Run() {
  const int usual = field_.eye_size;
  const int smaller = MulQ10(usual, kSmallerQ10);
  const int sizes[] = {MulQ10(usual, kLargerQ10), usual, smaller, MulQ10(smaller, kSmallerQ10)};
  for (const int side : std::span(sizes).first(video_ ? 3 : 4)) {
    if (side < kSmallWindow) continue;
    const Windows windows = {{field_.integrals, kSmallWindow, FdScaleForSide(side, kSmallWindow)},
                             side,
                             std::max(MulQ10(side, video_ ? kVideoStepQ10 : kStillStepQ10), 1)};
    for (const FbRect half : Halves(field_.origins)) SearchHalf(windows, half);
  }
  return !out_of_memory_;
}

// In square rings from the middle outward, where the eye is likeliest first. The windows of a ring
// are probed together, and their hits and evidence then taken in order, up to where there is
// plenty.
void EyeScan::SearchHalf(const Windows& windows, FbRect half) {
  const FbPoint middle = Centre(half);
  const int reach = std::max(Right(half) - middle.x, Bottom(half) - middle.y);
  const int rings = std::min(reach / windows.step + 1, kMostRings);
  int evidence = 0;
  for (int ring = 0; ring < rings; ++ring) {
    FbPoint origins[kMostRingWindows];
    int count = 0;
    for (int j = -ring; j <= ring; ++j) {
      const bool whole_row = j == -ring || j == ring;
      for (int i = -ring; i <= ring; i += whole_row ? 1 : 2 * ring) {
        const FbPoint origin = {middle.x + i * windows.step, middle.y + j * windows.step};
        if (IsCandidate(origin, windows.side, half)) origins[count++] = origin;
      }
    }
    EyeHit probes[kMostRingWindows];
    const int chunks = count < kLeastSharedRing ? 1 : kMostChunks;
    ScanCrew::Share(crew_, chunks, [&](int chunk) {
      for (int k = count * chunk / chunks; k < count * (chunk + 1) / chunks; ++k) {
        probes[k] = Probe(windows, origins[k]);
      }
    });
    for (const EyeHit& probe : std::span(probes, count)) {
      if (probe.score >= kHitThreshold) AddHit(probe);
      if (stop_early_ && (evidence += probe.score) > (video_ ? kVideoPlenty : kStillPlenty)) return;
    }
  }
}

bool EyeScan::IsCandidate(FbPoint origin, int side, FbRect half) const {
  const FbPoint centre = {origin.x + side / 2, origin.y + side / 2};
  return origin.x >= field_.origins.x && origin.y >= field_.origins.y && centre.x <= Right(half) &&
         centre.y <= Bottom(half) &&
         SquaredDistance(centre, field_.nose) >= Square(field_.nose_radius) &&
         (!field_.outline || field_.outline->Contains(centre));
}

// The best of the window and its neighbours, with their summed score.
EyeHit EyeScan::Probe(const Windows& windows, FbPoint origin) const {
  WindowVotes votes;
  const auto classify = [&](int x, int y) {
    votes.Add(FdVerifyWindow(windows.level, {field_.roll, 0}, x, y), x, y, windows.side);
  };
  classify(origin.x, origin.y);
  if (votes.count == 0) return {};
  const int distance = std::max(windows.step / 2, 1);
  for (auto [dx, dy] : kDiagonals) classify(origin.x + dx * distance, origin.y + dy * distance);
  return {votes.best, votes.sum};
}

void EyeScan::AddHit(EyeHit hit) {
  if (hit_count_ == hits_.size()) {
    auto larger = HeapArray<EyeHit>::Allocate(heap_, std::max(2 * hit_count_, 256));
    out_of_memory_ |= !larger;
    if (!larger) return;
    std::ranges::copy(hits_, larger.begin());
    hits_ = std::move(larger);
  }
  hits_[hit_count_++] = hit;
}

}  // namespace vxcam::face
