// Stages each face, and lets the library find its pupils and cut it out.
#include "tools/age_gender_trainer/samples.h"

#include "tools/dataset/parallel.h"

namespace vxcam::face::age_gender::training {
namespace {

constexpr dataset::Staging kStaging = {.eye_distance = {28, 90},
                                       .max_roll = 12,
                                       .max_stretch = 0.04f,
                                       .eye_error = {0.02f, 0.08f},
                                       .side = 3.6f};
constexpr int kCutsOfFrontal = 4, kCutsOfTurned = 1;
constexpr dataset::Interval kFaceWidth = {2.f, 2.6f};  // the detector's, in eye distances

}  // namespace

int32_t AgeCode(const dataset::LabelledFace& face) {
  return face.age == "0-2" ? kFaInfant : face.age == "3-9" ? kFaChild : kFaAdult;
}

std::vector<Sample> CutSamples(const dataset::Studio& studio) {
  std::vector<std::vector<Sample>> cuts(studio.face_count());
  dataset::ParallelFor(cuts.size(), [&](size_t i) {
    dataset::Random random = dataset::Random(1).Fork(i);
    const dataset::StagedFace staged = studio.Stage(i, kStaging, random);
    const bool frontal = staged.labels.view == dataset::View::kFrontal;
    for (int cut = 0; cut < (frontal ? kCutsOfFrontal : kCutsOfTurned); ++cut) {
      const auto [left, right] = staged.JitteredEyes(kStaging.eye_error, random);
      const int width = int(staged.eye_distance * random.Uniform(kFaceWidth.low, kFaceWidth.high));
      FaFaceInput face = {.rect = {0, 0, width, width}, .eyes = {Nearest(left), Nearest(right)}};
      if (const auto patch = NormaliseFace(dataset::Luma(staged.picture), face))
        cuts[i].push_back({*patch, AgeCode(staged.labels), staged.labels.female});
    }
  });
  std::vector<Sample> samples;
  for (const auto& some : cuts) samples.insert(samples.end(), some.begin(), some.end());
  return samples;
}

}  // namespace vxcam::face::age_gender::training
