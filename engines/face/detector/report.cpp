/*
 * Copies the stabilised box into the reported one and boils the gathered verdicts down to scores.
 * A positive score is a mean of up to 100, 0 means nothing is known, and -1 is a rejection.
 */
#include "engines/face/detector/report.h"

namespace vxcam::face {
namespace {

constexpr int kFullScore = 100;

// Frames without a detection that a finding outlives.
constexpr int kConfidenceLife = 3;
constexpr int kEyeLife = 2;

// A rejection also wipes out the scores that led to it.
template <int kCapacity>
int Conclude(Verdicts<kCapacity>& verdicts) {
  if (verdicts.tally > 0) return std::min(verdicts.Mean(), kFullScore);
  // The tally is left alone, so reporting the face again still gives -1.
  verdicts.history.Clear();
  return -1;
}

int StillConfidence(int measured) {
  // A measured 30 becomes 60, anything from 50 up becomes 100, and a negative value becomes -1.
  return measured == kNotMeasured ? 0 : std::clamp(2 * measured, -1, kFullScore);
}

int VideoConfidence(Face& face) {
  Verdicts<7>& verdicts = face.face_verdicts;
  if (verdicts.latest == kNotMeasured || face.miss_count > kConfidenceLife) verdicts = {};
  // A tally of 0 favours neither side, and Conclude would turn it into a rejection.
  return verdicts.tally == 0 ? 0 : Conclude(verdicts);
}

}  // namespace

FdFace* Report(Face& face, const Settings& settings) {
  face.rect = face.track.report_rect;
  if (settings.Has(kFdFlagConfidence)) {
    face.confidence =
        settings.video() ? VideoConfidence(face) : StillConfidence(face.face_verdicts.latest);
  }
  const auto eye_score = [&](FbRect& eye, Verdicts<3>& verdicts) {
    const bool stale = face.miss_count > kEyeLife;
    // On the third frame without a detection the box goes too, so no old eye is reported.
    if (stale) eye = {};
    if (stale || !settings.Has(kFdFlagEyeScores)) {
      verdicts = {};
      return 0;
    }
    return eye.width == 0 ? 0 : Conclude(verdicts);
  };
  face.eyeScoreA = eye_score(face.eyeRectA, face.eye_verdicts_a);
  face.eyeScoreB = eye_score(face.eyeRectB, face.eye_verdicts_b);
  face.extraScore = CombineEyeScores(face.eyeScoreA, face.eyeScoreB);
  return &face;
}

}  // namespace vxcam::face
