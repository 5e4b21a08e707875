// Mean distances from the labels, in per cent of the true eye distance.
#include "tools/landmark_trainer/measure.h"

#include <cstdio>

#include "tools/landmark_trainer/detection.h"
#include "tools/landmark_trainer/least_squares.h"
#include "tools/landmark_trainer/samples.h"

namespace vxcam::face::landmarks::training {
namespace {

struct Trial {
  const char* name;
  float eye_distance;
  float eye_error;  // of the true eyes when jittered; 0 asks the face detector instead
  uint32_t levels;
  bool with_mouth = true;
  float max_roll = 15;
  bool any_way_up = false;
};

constexpr float kTenthOfFace = 0.22f;  // eye distances
constexpr Trial kTrials[] = {
    {"level 1", 140, 0, 1},
    {"levels 1-2", 140, 0, 2},
    {"levels 1-3", 140, 0, 3},
    {"levels 1-4", 140, 0, 4},
    {"eyes 80 px apart (three levels)", 80, 0, 4},
    {"eyes 40 px apart (two levels)", 40, 0, 4},
    {"no mouth given", 140, 0, 4, false},
    {"true eyes off by up to a tenth of the face", 140, kTenthOfFace, 4},
    {"the same, any way up", 140, kTenthOfFace, 4, true, 15, true},
    {"the same, rolled by up to 45 degrees", 140, kTenthOfFace, 4, true, 45},
};

// The detected face nearest to the staged one, if it is that face at all.
std::optional<FfdFaceInput> DetectStagedFace(Scene& scene, float eye_distance) {
  const auto distance = [&](const FfdFaceInput& face) {
    return Length(Midpoint(GivenPixel(face.eyes[0]), GivenPixel(face.eyes[1])) -
                  Midpoint(GivenPixel(scene.input.eyes[0]), GivenPixel(scene.input.eyes[1])));
  };
  const std::vector<FfdFaceInput> faces = DetectFaces(scene.picture);
  const auto nearest = std::ranges::min_element(faces, {}, distance);
  if (nearest == faces.end() || distance(*nearest) > eye_distance) return std::nullopt;
  return *nearest;
}

// The one place that knows how points are got from a scene. Nothing when the face is not fitted.
std::optional<Shape> FitScene(Scene& scene, const Trial& trial) {
  std::optional<FfdFaceInput> input =
      trial.eye_error > 0 ? scene.input : DetectStagedFace(scene, trial.eye_distance);
  if (!input) return std::nullopt;
  if (!trial.with_mouth) input->mouth = {};

  const FfdParams params = {.levels = trial.levels};
  FfdDetector* detector = nullptr;
  if (FfdGetFactory()->create_with_params(SystemHeap(), &params, &detector)) return std::nullopt;
  const FbImage image = scene.picture.image();
  const FbPoint* points = nullptr;
  std::optional<Shape> shape;
  if (detector->ops->add_face(detector, &*input) == kFbOk &&
      detector->ops->process(detector, &image) == kFbOk &&
      detector->ops->get_landmarks(detector, 0, &points, nullptr) == kFbOk) {
    for (int i = 0; Point & p : shape.emplace()) p = Point{points[i].x, points[i].y} * kOneQ10, ++i;
  }
  detector->ops->destroy(detector);
  return shape;
}

void RunTrial(const Studio& studio, const Trial& trial) {
  const Staging staging = {{trial.eye_distance, trial.eye_distance},
                           trial.max_roll,
                           0,
                           {trial.eye_error, trial.eye_error},
                           trial.any_way_up};
  std::vector<std::optional<PointErrors>> faces(studio.face_count());
  ForEach(faces.size(), [&](size_t i) {
    Scene scene = studio.Stage(i, staging, dataset::Random(1).Fork(i));
    const std::optional<Shape> shape = FitScene(scene, trial);
    if (!shape) return;
    PointErrors& errors = faces[i].emplace();
    for (int k = 0; k < kLandmarkCount; ++k)
      errors[k] = 100 * Length(InPixels((*shape)[k] - scene.truth[k])) / trial.eye_distance;
  });
  const size_t unfitted = std::erase(faces, std::nullopt);
  PointErrors mean = {};
  for (const std::optional<PointErrors>& errors : faces) {
    for (int k = 0; k < kLandmarkCount; ++k) mean[k] += (*errors)[k] / faces.size();
  }
  const double eyes = MeanOver(kEyes, mean), lips = MeanOver(kLips, mean);
  std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %zu |\n", trial.name, eyes, lips,
              (eyes + lips) / 2, MeanOver(kJaw, mean), MeanOver({0, kLandmarkCount}, mean),
              unfitted);
}

}  // namespace

void Measure(const std::string& data_folder) {
  const Studio studio(data_folder, dataset::Split::kHeldBack, /*frontal_only=*/true);
  std::printf("| %zu scenes | Eyes | Lips | Eyes and lips | Jaw | All | Not found |\n",
              studio.face_count());
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const Trial& trial : kTrials) RunTrial(studio, trial);
}

}  // namespace vxcam::face::landmarks::training
