// Mean distances from the labels, in per cent of the true eye distance.
#include "tools/landmark_trainer/measure.h"

#include <cstdio>

#include "tools/engine_trial/engine_trial.h"
#include "tools/landmark_trainer/least_squares.h"
#include "tools/landmark_trainer/samples.h"

namespace vxcam::face::landmarks::training {
namespace {

// Measure stages the held-back frontal faces once for each trial in the table, and RunTrial fits
// them and prints one row. FitScene picks the way to fit: jittered eyes go straight to the
// landmark kit, detected ones through the engine, or from the engine's face to the kit when fewer
// levels are wanted. Results come back as a Shape in Q10 picture pixels, or nothing, and errors
// become per cent of the eye distance, so that trials at different sizes can be compared.
struct Trial {
  const char* name;
  float eye_distance;
  float eye_error;  // of the true eyes when jittered; 0 asks the face detector instead
  uint32_t levels;
  bool with_mouth = true;
  float max_roll = 15;
  bool any_way_up = false;
};

// At 140 pixels between the eyes this is 30.8 pixels.
constexpr float kTenthOfFace = 0.22f;  // eye distances
// A fit whose lip points are off by more than this, on average, puts lip colour on the chin.
constexpr double kLipFailure = 15;  // per cent of the eye distance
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

Shape ShapeOf(const FbPoint* points) {
  Shape shape;
  // The kit's points are in whole pixels, the truth in Q10: x = 100 becomes 102400.
  for (int i = 0; i < kLandmarkCount; ++i) shape[i] = Point{points[i].x, points[i].y} * kOneQ10;
  return shape;
}

std::optional<Shape> FitByKit(Scene& scene, const FfdFaceInput& input, uint32_t levels) {
  const FfdParams params = {.levels = levels};
  FfdDetector* detector = nullptr;
  // A result other than zero means failure, and then there is no detector to destroy.
  if (FfdGetFactory()->create_with_params(SystemHeap(), &params, &detector)) return std::nullopt;
  const FbImage image = scene.picture.image();
  const FbPoint* points = nullptr;
  std::optional<Shape> shape;
  if (detector->ops->add_face(detector, &input) == kFbOk &&
      detector->ops->process(detector, &image) == kFbOk &&
      detector->ops->get_landmarks(detector, 0, &points, nullptr) == kFbOk) {
    // Copied into a Shape of its own before the detector is destroyed below.
    shape = ShapeOf(points);
  }
  detector->ops->destroy(detector);
  return shape;
}

// Nothing when the face is not found.
std::optional<Shape> FitScene(Scene& scene, const Trial& trial) {
  // The trial's with_mouth has no effect on this path, as the mouth inferred from the jittered
  // eyes is passed on as it is.
  if (trial.eye_error > 0) return FitByKit(scene, scene.input, trial.levels);
  const auto [left, right] = scene.input.eyes;
  dataset::EngineTrial engine(scene.picture, left, right);
  SfbFace* face = engine.face();
  if (!face) return std::nullopt;
  // This changes the engine's own face, so it must come before both the copy for the kit and
  // DetectLandmarks.
  if (!trial.with_mouth) face->mouth = {};
  // The engine always asks for every level, so fewer are tried on the kit itself.
  if (trial.levels < kLevelCount) {
    return FitByKit(scene,
                    {.rect = face->rect,
                     .eyes = {face->eyes[0], face->eyes[1]},
                     .mouth = face->mouth,
                     .mode_weights = {face->yaw}},
                    trial.levels);
  }
  engine.DetectLandmarks();
  return face->landmarks ? std::optional(ShapeOf(face->landmarks)) : std::nullopt;
}

void RunTrial(const Studio& studio, const Trial& trial) {
  // Both ends of an interval are equal, which fixes the eye distance and the jitter for the whole
  // trial.
  const Staging staging = {{trial.eye_distance, trial.eye_distance},
                           trial.max_roll,
                           0,
                           {trial.eye_error, trial.eye_error},
                           trial.any_way_up,
                           /*in_colour=*/true};
  std::vector<std::optional<PointErrors>> faces(studio.face_count());
  ForEach(faces.size(), [&](size_t i) {
    // The seed depends on the face's index alone, so trials with the same staging meet the same
    // scenes and their rows differ by the fit.
    Scene scene = StageScene(studio, i, staging, dataset::Random(1).Fork(i));
    const std::optional<Shape> shape = FitScene(scene, trial);
    if (!shape) return;
    // A face that was not fitted has returned before this and stays empty. An error of 2.8 pixels
    // at an eye distance of 140 is stored as 2.
    PointErrors& errors = faces[i].emplace();
    for (int k = 0; k < kLandmarkCount; ++k)
      errors[k] = 100 * Length(InPixels((*shape)[k] - scene.truth[k])) / trial.eye_distance;
  });
  // The empty entries must go before the averages: from here faces.size() is the number of fitted
  // faces, which the means and the lip share divide by.
  const size_t unfitted = std::erase(faces, std::nullopt);
  PointErrors mean = {};
  size_t lips_off = 0;
  for (const std::optional<PointErrors>& errors : faces) {
    for (int k = 0; k < kLandmarkCount; ++k) mean[k] += (*errors)[k] / faces.size();
    // Judged face by face, since a few lips that are far off would hardly show in the mean.
    lips_off += MeanOver(kLips, *errors) > kLipFailure;
  }
  const double eyes = MeanOver(kEyes, mean), lips = MeanOver(kLips, mean);
  std::printf("| %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %zu |\n", trial.name, eyes, lips,
              (eyes + lips) / 2, MeanOver(kJaw, mean), MeanOver({0, kLandmarkCount}, mean),
              100.0 * lips_off / faces.size(), unfitted);
}

}  // namespace

void Measure(const std::string& data_folder) {
  const Studio studio(data_folder, dataset::Split::kHeldBack, /*frontal_only=*/true);
  std::printf(
      "| %zu scenes | Eyes | Lips | Eyes and lips | Jaw | All | Lips off by 15 %% | Not found |\n",
      studio.face_count());
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (const Trial& trial : kTrials) RunTrial(studio, trial);
}

}  // namespace vxcam::face::landmarks::training
