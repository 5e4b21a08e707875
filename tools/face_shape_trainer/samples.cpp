// Each face is staged on a face-free photograph, found and fitted by the beautification engine.
#include "tools/face_shape_trainer/samples.h"

#include <optional>

#include "engines/beauty/api/sfb_face.h"
#include "tools/dataset/parallel.h"
#include "tools/dataset/studio.h"
#include "tools/engine_trial/engine_trial.h"

namespace vxcam::beauty::training {
namespace {

// Never stretched: that would change the shape that the label measures.
constexpr dataset::Staging kStaging = {.eye_distance = {50, 140},
                                       .max_roll = 15,
                                       .max_stretch = 0,
                                       .eye_error = {0, 0},
                                       .in_colour = true};

// Runs the engine on one staged face and pairs the features it yields with the label. It gives
// nothing when no face is found, when there are no landmarks, or when the features cannot be
// derived; CollectSamples counts each of these as missed.
std::optional<Sample> Fit(dataset::StagedFace& staged, dataset::Random& random) {
  Picture& picture = staged.picture;
  const auto [left, right] = staged.JitteredEyes({0, 0}, random);
  dataset::EngineTrial engine(picture, Nearest(left), Nearest(right));
  SfbFace* found = engine.face();
  if (!found) return std::nullopt;
  engine.DetectLandmarks();
  if (!found->landmarks || found->landmark_count == 0) return std::nullopt;
  const FbFace face = SfbFaceToFbFace(*found, {picture.width, picture.height});
  const std::optional<ShapeFeatures> features = ShapeFeaturesOf(face);
  if (!features) return std::nullopt;
  return Sample{*features, Broadness(staged.labels), IsBroadFace(face)};
}

}  // namespace

bool IsAdult(const dataset::LabelledFace& face) {
  // Only these three brackets are ruled out, so any other age text counts as adult.
  return face.age != "0-2" && face.age != "3-9" && face.age != "10-19";
}

float Broadness(const dataset::LabelledFace& face) {
  const auto& p = face.landmarks;
  const float cheeks = Length(p[48] - p[60]), jaw = Length(p[51] - p[57]);
  // Twice the height, because two widths are added: cheeks of 140 and a jaw of 110 over a height
  // of 100 give 250 / 200 = 1.25. As a ratio it does not change with the size of the face.
  return (cheeks + jaw) / (2 * Length(p[54] - face.Mean(0, 12)));
}

Samples CollectSamples(const std::string& data_folder, dataset::Split split, int stagings) {
  const dataset::Studio studio(data_folder, split, /*frontal_only=*/true);
  // One slot for each face, so that parallel tasks write to separate vectors and the samples come
  // out in the order of the faces.
  std::vector<std::vector<std::optional<Sample>>> fits(studio.face_count());
  dataset::ParallelFor(fits.size(), [&](size_t i) {
    // Leaves the slot empty, so the face counts neither as found nor as missed.
    if (!IsAdult(studio.labels(i))) return;
    // Forking by face index makes the draws independent of how tasks are scheduled. The generator
    // is shared by the face's stagings, so each goes on where the last one stopped.
    dataset::Random random = dataset::Random(split == dataset::Split::kTraining ? 1 : 2).Fork(i);
    for (int n = 0; n < stagings; ++n) {
      dataset::StagedFace staged = studio.Stage(i, kStaging, random);
      fits[i].push_back(Fit(staged, random));
    }
  });
  Samples samples;
  for (const auto& face : fits) {
    // Every staging counts by itself: a face staged twice can add one sample and one miss.
    for (const std::optional<Sample>& fit : face) {
      if (fit)
        samples.found.push_back(*fit);
      else
        ++samples.missed;
    }
  }
  return samples;
}

}  // namespace vxcam::beauty::training
