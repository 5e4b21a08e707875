// Stages each face and puts it through the engine's face detector, whose eyes and box the library
// refines and cuts out as it does when it retouches a photograph.
#include "tools/age_gender_trainer/samples.h"

#include "tools/dataset/parallel.h"
#include "tools/engine_trial/engine_trial.h"

namespace vxcam::face::age_gender::training {
namespace {

constexpr dataset::Staging kStaging = {
    .eye_distance = {28, 90}, .max_roll = 12, .max_stretch = 0.04f, .in_colour = true};
constexpr int kCutsOfFrontal = 4, kCutsOfTurned = 1;

}  // namespace

// The range is compared as exact text, so whatever is neither "0-2" nor "3-9", such as "20-29",
// counts as an adult.
int32_t AgeCode(const dataset::LabelledFace& face) {
  return face.age == "0-2" ? kFaInfant : face.age == "3-9" ? kFaChild : kFaAdult;
}

// Each face fills a list of its own and the lists are joined by index, so the order of the samples
// does not depend on which thread finishes first. The studio holds every photograph and its mirror
// image, so a frontal photograph gives up to 8 samples.
std::vector<Sample> CutSamples(const dataset::Studio& studio) {
  std::vector<std::vector<Sample>> cuts(studio.face_count());
  dataset::ParallelFor(cuts.size(), [&](size_t i) {
    // Forking by index gives each face its own sequence, whichever thread takes it; its cuts then
    // draw from that sequence in turn.
    dataset::Random random = dataset::Random(1).Fork(i);
    const bool frontal = studio.labels(i).view == dataset::View::kFrontal;
    for (int cut = 0; cut < (frontal ? kCutsOfFrontal : kCutsOfTurned); ++cut) {
      dataset::StagedFace staged = studio.Stage(i, kStaging, random);
      const dataset::EngineTrial engine(staged.picture,
                                        Nearest(staged.warp(staged.labels.LeftEye())),
                                        Nearest(staged.warp(staged.labels.RightEye())));
      const SfbFace* found = engine.face();
      // A staging without a detected face is skipped, not tried again, so a face may give fewer
      // samples than its cuts, or none.
      if (!found) continue;
      FaFaceInput face = {.rect = found->rect, .eyes = {found->eyes[0], found->eyes[1]}};
      if (const auto patch = NormaliseFace(dataset::Luma(staged.picture), face))
        cuts[i].push_back({*patch, AgeCode(staged.labels), staged.labels.female});
    }
  });
  std::vector<Sample> samples;
  for (const auto& some : cuts) samples.insert(samples.end(), some.begin(), some.end());
  return samples;
}

}  // namespace vxcam::face::age_gender::training
