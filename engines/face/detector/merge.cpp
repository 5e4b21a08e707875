#include "engines/face/detector/merge.h"

#include <cstdlib>

#include "engines/face/detector/geometry.h"

namespace vxcam::face {
namespace {

// Percent of a rectangle's area.
constexpr int kSameFace = 40;
constexpr int kDuplicateReport = 25;
constexpr int kSlight = 15;

// A face with more hits than this can win a contest, and pays for it.
constexpr uint32_t kEstablishedHits = 4;
constexpr uint32_t kContestCost = 2;

bool OverlapsBoth(FbRect a, FbRect b, int percent) {
  return 100 * FdOverlapArea(a, b) > percent * std::max(Area(a), Area(b));
}
bool OverlapsEither(FbRect a, FbRect b, int percent) {
  return 100 * FdOverlapArea(a, b) > percent * std::min(Area(a), Area(b));
}

// Moves the first detection of `raw`, and those that directly overlap it, to `cluster`.
void TakeCluster(FaceList& raw, FaceList& cluster) {
  Face& seed = *raw.begin();
  cluster.Append(seed);
  for (Face& other : raw) {
    if (other.pass.roll == seed.pass.roll &&
        OverlapsBoth(seed.det_rect, other.det_rect, kSameFace)) {
      cluster.Append(other);
    }
  }
}

// The best frontal member, or failing that the best, drawn toward the members of its own size.
Face& AverageCluster(FaceList& cluster) {
  Face* const best =
      cluster.Best([](const Face& face) { return std::pair(face.frontal(), face.score); });
  FbRect& mean = best->det_rect;
  for (const Face& member : cluster) {
    const FbRect rect = member.det_rect;
    if (5 * mean.width <= 4 * rect.width || 5 * mean.width >= 6 * rect.width) continue;
    const auto blend = [&](int64_t own, int64_t other) {
      return int((own * best->score + other * member.score) / (best->score + member.score));
    };
    mean = {blend(mean.x, rect.x), blend(mean.y, rect.y), blend(mean.width, rect.width),
            blend(mean.height, rect.height)};
  }
  best->track.report_rect = best->track.prev_rect = mean;
  return *best;
}

// A face that has lost still takes part, and as a frontal one still beats a profile.
void DropOverlappedFaces(FaceList& faces) {
  const auto rank = [](const Face& face) {
    return std::pair(face.frontal(), face.score * Area(face.det_rect));
  };
  for (Face& a : faces) {
    for (Face& b : faces) {
      if (&a == &b || !OverlapsEither(a.det_rect, b.det_rect, kSameFace)) continue;
      (rank(a) > rank(b) ? b : a).score = 0;
    }
  }
  faces.FreeIf([](const Face& face) { return face.score == 0; });
}

Face* MostOverlapping(FaceList& faces, const Face& face) {
  Face* best = nullptr;
  int64_t largest = 0;
  for (Face& other : faces) {
    const int64_t overlap = FdOverlapArea(face.det_rect, other.det_rect);
    if (&other == &face || overlap <= largest) continue;
    best = &other;
    largest = overlap;
  }
  return best;
}

void ContinueTrack(const Face& from, Face& to, uint32_t flags) {
  to.hits += from.hits;
  // A fresh detection has no track to replace an established one with.
  if (from.id == 0 && to.id != 0) return;
  to.track = from.track;
  to.id = from.id;
  to.reportRoll = from.reportRoll;
  if (!(flags & kFdFlagVideo)) return;
  if (flags & kFdFlagConfidence) to.face_verdicts.Inherit(from.face_verdicts);
  if (flags & kFdFlagEyeScores) {
    to.eye_verdicts_a.Inherit(from.eye_verdicts_a);
    to.eye_verdicts_b.Inherit(from.eye_verdicts_b);
  }
}

// An established face beats a rival whose size is further from the one it was detected with.
bool WinsContest(const Face& face, const Face& rival) {
  const auto drift = [&](FbRect rect) {
    return std::abs((rect.width + rect.height) / 2 - face.first_rect.width);
  };
  return face.hits > kEstablishedHits && drift(face.det_rect) < drift(rival.det_rect);
}

Face& WeakerReport(Face& a, Face& b) {
  if (a.track.age_frames != b.track.age_frames && a.miss_count == b.miss_count) {
    return a.track.age_frames < b.track.age_frames ? a : b;
  }
  return a.score * Area(a.track.report_rect) < b.score * Area(b.track.report_rect) ? a : b;
}

}  // namespace

void FdMergeDetections(FaceList& faces) {
  FaceList raw(faces.heap());
  raw.AppendAll(faces);
  for (uint32_t id = 1; !raw.empty(); ++id) {
    FaceList cluster(faces.heap());
    TakeCluster(raw, cluster);
    Face& face = AverageCluster(cluster);
    face.id = id;
    faces.Append(face);
  }
  DropOverlappedFaces(faces);
}

Face* FdResolveOverlap(FaceList& faces, Face& face, uint32_t flags, OverlapRules rules) {
  Face* const rival = MostOverlapping(faces, face);
  if (!rival) return nullptr;
  if (rules.lenient && !OverlapsEither(face.det_rect, rival->det_rect, kSlight)) return nullptr;

  Face* survivor = rival;
  Face* loser = &face;
  if (OverlapsBoth(face.det_rect, rival->det_rect, kSameFace)) {
    if (rules.mark_only && !rival->frontal()) std::swap(survivor, loser);
    ContinueTrack(*loser, *survivor, flags);
  } else if (WinsContest(face, *rival)) {
    face.hits -= kContestCost;
    std::swap(survivor, loser);
  }
  rules.mark_only ? loser->MarkDead() : faces.Free(*loser);
  return survivor;
}

void FdSuppressOverlaps(FaceList& faces) {
  for (Face& a : faces) {
    for (Face& b : faces) {
      if (&a == &b || a.dead() || b.dead()) continue;
      if (OverlapsEither(a.track.report_rect, b.track.report_rect, kDuplicateReport)) {
        WeakerReport(a, b).MarkDead();
      }
    }
  }
  faces.FreeIf([](const Face& face) { return face.dead(); });
}

}  // namespace vxcam::face
