// Makes up scenes and cuts windows from them.
#include "tools/face_trainer/sampler.h"

#include <numeric>

#include "engines/face/detector/cascade/pose.h"

namespace vxcam::face::training {
namespace {

using dataset::Point;
using dataset::Sampling;
using dataset::TurnedSquare;
using dataset::Warp;

constexpr float kEyeSidePerFaceSide = 0.32f;

constexpr int kSceneSide = 176;
constexpr int kLevelsPerScene = 8;
constexpr int kPositionsPerLevel = 1000;
constexpr size_t kMostSamplesPerLevel = 2;  // more would be near copies

constexpr int kFaceWindowCost = 20;  // a face scene holds few windows for the work of drawing it

// A window on a face is a negative only if it is off by at least one of these.
constexpr float kWrongPlace = 0.12f;  // of the side, beyond the jitter
constexpr float kTooSmall = 0.8f;     // of the least size of a positive
constexpr float kTooLarge = 1.3f;     // of the greatest
constexpr float kWrongRoll = 29;

// Dark-skinned or dimly lit. Such faces are the harder ones, so they are drawn twice as often.
bool IsDark(const FacePhotograph& face) {
  constexpr int kDarkLevel = 75;
  const int side = face.image.width / 2;
  const ConstPlane middle = face.image.view().Crop({side / 2, side / 2, side, side});
  int sum = 0;
  for (int y = 0; y < side; ++y) sum = std::accumulate(middle.Row(y), middle.Row(y) + side, sum);
  return sum < kDarkLevel * Square(side);
}

// A face as a window sees it.
struct Misfit {
  float size;  // in windows
  float roll;  // from the model's
};

Misfit PickMisfit(const Recipe& recipe, dataset::Random& random) {
  if (recipe.subject == Subject::kEye)
    return {random.LogUniform(0.95f, 1.3f) / kEyeSidePerFaceSide,
            random.Within(recipe.jitter.degrees)};
  // An oversized or shifted hit does most harm: it comes first, and hides the face from the scan.
  if (random.Chance(0.8f))
    return {random.LogUniform(0.7f, 1.3f), random.Within(random.Chance(0.7f) ? 10 : 45)};
  return {random.LogUniform(0.9f, 4), random.Within(random.Chance(0.5f) ? 60 : 180)};
}

bool MayFit(Misfit misfit, const Jitter& jitter) {
  return std::abs(misfit.roll) < kWrongRoll && misfit.size > kTooSmall * jitter.size.low &&
         misfit.size < kTooLarge * jitter.size.high;
}

// From the model's own frame, with the origin at its centre, to a scene.
Warp Lay(FdOrientation orientation, Point centre) {
  const float x = orientation & kMirrorX ? -1 : 1, y = orientation & kMirrorY ? -1 : 1;
  return orientation & kTranspose ? Warp{{0, x}, {y, 0}, centre} : Warp{{x, 0}, {0, y}, centre};
}

// Brings `square` to the origin, `side` pixels wide and at `roll`.
Warp Frame(const TurnedSquare& square, float side, float roll, bool mirrored) {
  return Warp::Similarity(square.centre, {}, side / square.side,
                          roll - (mirrored ? -square.roll : square.roll), mirrored);
}

Point WindowCentre(int x, int y, float side) { return {x + (side - 1) / 2, y + (side - 1) / 2}; }

float ExactSide(int window_size, int scale) { return float(window_size * scale) / kOneQ10; }

void KeepIfPassing(const FdWindow& window, FdOrientation orientation, const FdCascadeModel* model,
                   Mined& mined) {
  ++mined.windows;
  if (!model || FdEvalStage(window, orientation, *model) >= 0)
    mined.samples.emplace_back(window, orientation);
}

}  // namespace

Sampler::Sampler(const Photographs& photographs, const Recipe& recipe, uint64_t seed)
    : photographs_(photographs), recipe_(recipe), random_(seed) {
  for (const FacePhotograph& face : photographs.faces) {
    if (std::abs(face.yaw) < recipe.yaw.low || std::abs(face.yaw) > recipe.yaw.high) continue;
    faces_in_view_.insert(faces_in_view_.end(), IsDark(face) ? 2 : 1, &face);
  }
}

std::vector<Sample> Sampler::Positives(int count) {
  std::vector<Sample> samples;
  while (std::ssize(samples) < count) {
    if (auto sample = TryPositive()) samples.push_back(std::move(*sample));
  }
  return samples;
}

Mined Sampler::Negatives(const FdCascadeModel* model, int count, int64_t window_limit) {
  Mined mined;
  while (mined.samples.size() < recipe_.negatives_on_faces * count &&
         mined.windows < window_limit / kFaceWindowCost)
    MineFaceScene(model, mined);
  while (std::ssize(mined.samples) < count && mined.windows < window_limit)
    MineFaceFreeScene(model, mined);
  return mined;
}

// Fails where the detector would never show the window to this model.
std::optional<Sample> Sampler::TryPositive() {
  const FacePhotograph& face = *faces_in_view_[random_.Below(faces_in_view_.size())];
  // The probes call a head that faces left the positive yaw.
  const bool mirrored = recipe_.view == 0 ? random_.Chance(0.5f) : face.yaw > 0;
  const auto orientation = FdOrientation(random_.Below(kOrientationCount));
  const int scale = PickSubjectScale();
  const float side = ExactSide(recipe_.window_size, scale);

  const Jitter& jitter = recipe_.jitter;
  const float reach = jitter.Reach(side);
  const float subject_side = side * random_.LogUniform(jitter.size.low, jitter.size.high);
  const float roll = recipe_.roll + random_.Within(jitter.degrees);
  Warp frame = Frame(PickSubject(face), subject_side, roll, mirrored);
  frame.offset = frame.offset +
                 Point{random_.Within(reach) - recipe_.side_offset * side, random_.Within(reach)};

  const Warp warp = frame.Then(Lay(orientation, WindowCentre(1, 1, side)));
  const GrayImage& backdrop = PickFaceFree();
  const Scene scene(int(side) + 1, backdrop, face.image, warp, PickSampling(), random_);
  const FdLevel level = scene.Level(recipe_.window_size, scale);
  const FdWindow window = level.Window(1, 1, level.Normaliser(1, 1));
  if (window.normaliser == kNoContrast) return std::nullopt;
  if (recipe_.view != 0) {
    // The roll and side that each orientation serves.
    constexpr FdPose kPoses[kOrientationCount] = {{0, 1},    {0, -1},  {180, -1}, {180, 1},
                                                  {-90, -1}, {-90, 1}, {90, 1},   {90, -1}};
    const FdPose pose = {kPoses[orientation].roll, kPoses[orientation].yaw * recipe_.view};
    if (FdRollYawCheck(window, pose, true) != pose) return std::nullopt;
  }
  return Sample(window, orientation);
}

void Sampler::MineFaceFreeScene(const FdCascadeModel* model, Mined& mined) {
  const GrayImage& backdrop = PickFaceFree();
  const GrayImage& photograph = PickFaceFree();
  const Point spot = {photograph.width * random_.Uniform(0.25f, 0.75f),
                      photograph.height * random_.Uniform(0.25f, 0.75f)};
  const float zoom = random_.LogUniform(0.55f, 1.6f);
  const float degrees = random_.Chance(0.5f) ? 0 : random_.Within(45);
  const Warp warp = Warp::Similarity(spot, WindowCentre(0, 0, kSceneSide), zoom, degrees);
  const Scene scene(kSceneSide, backdrop, photograph, warp, Sampling::kPoint, random_);

  for (int i = 0; i < kLevelsPerScene; ++i) {
    const FdLevel level = scene.Level(recipe_.window_size, PickScale(recipe_.side));
    const size_t enough = mined.samples.size() + kMostSamplesPerLevel;
    for (int j = 0; j < kPositionsPerLevel && mined.samples.size() < enough; ++j) {
      const int x = 1 + random_.Below(kSceneSide - level.side());
      const int y = 1 + random_.Below(kSceneSide - level.side());
      const FdWindow window = level.Window(x, y, level.Normaliser(x, y));
      if (window.normaliser == kNoContrast) continue;
      for (int k = 0; k < kOrientationCount && mined.samples.size() < enough; ++k)
        KeepIfPassing(window, FdOrientation((j + x + k) % kOrientationCount), model, mined);
    }
  }
}

// Parts of a face, and whole faces at the wrong size or angle.
void Sampler::MineFaceScene(const FdCascadeModel* model, Mined& mined) {
  const bool eye = recipe_.subject == Subject::kEye;
  const FacePhotograph& face = eye ? *faces_in_view_[random_.Below(faces_in_view_.size())]
                                   : photographs_.faces[random_.Below(photographs_.faces.size())];
  const int least_scale = PickSubjectScale();
  const float least_side = ExactSide(recipe_.window_size, least_scale);
  const Misfit misfit = PickMisfit(recipe_, random_);
  const float face_side = least_side * misfit.size;

  const auto orientation = FdOrientation(random_.Below(kOrientationCount));
  const int scene_side = std::min(int(std::max(2.2f * least_side, 1.3f * face_side)), kSceneSide);
  const Warp warp = Frame(face.square, face_side, recipe_.roll + misfit.roll, random_.Chance(0.5f))
                        .Then(Lay(orientation, WindowCentre(0, 0, scene_side)));
  const Warp back = warp.Inverse();
  const GrayImage& backdrop = PickFaceFree();
  const Scene scene(scene_side, backdrop, face.image, warp, PickSampling(), random_);

  for (const float growth : {1.f, 1.08f, 1.17f, 1.26f}) {
    const FdLevel level = scene.Level(recipe_.window_size, int(least_scale * growth));
    const float side = least_side * growth;
    const bool may_fit = eye || MayFit({face_side / side, misfit.roll}, recipe_.jitter);
    const float near = (kWrongPlace + recipe_.side_offset) * side + recipe_.jitter.Reach(side);
    const int span = scene_side - level.side();
    const int positions = int(Square(span / side * recipe_.window_size));
    const size_t before = mined.samples.size();
    for (int i = 0; i < positions && mined.samples.size() == before; ++i) {
      const int x = 1 + random_.Below(span);
      const int y = 1 + random_.Below(span);
      if (may_fit && IsNearSubject(face, back(WindowCentre(x, y, side)), near * back.scale()))
        continue;
      const FdWindow window = level.Window(x, y, level.Normaliser(x, y));
      if (window.normaliser != kNoContrast) KeepIfPassing(window, orientation, model, mined);
    }
  }
}

TurnedSquare Sampler::PickSubject(const FacePhotograph& face) {
  if (recipe_.subject == Subject::kFace) return face.square;
  return {face.eyes[random_.Below(2)], face.square.side * kEyeSidePerFaceSide, face.square.roll};
}

bool Sampler::IsNearSubject(const FacePhotograph& face, Point point, float reach) const {
  if (recipe_.subject == Subject::kEye)
    return std::min(Length(point - face.eyes[0]), Length(point - face.eyes[1])) < reach;
  return Length(point - face.square.centre) < reach;
}

int Sampler::PickScale(Range<float> side) {
  return int(std::ceil(random_.LogUniform(side.low, side.high) * kOneQ10 / recipe_.window_size));
}

// Most false hits are small and most faces that matter are large, so the model is told to doubt
// what looks small.
int Sampler::PickSubjectScale() {
  constexpr Range<float> kLargeSide = {40, 90};
  return PickScale(recipe_.window_size == kLargeWindow && random_.Chance(0.85f) ? kLargeSide
                                                                                : recipe_.side);
}

Sampling Sampler::PickSampling() {
  return random_.Chance(recipe_.point_sampled) ? Sampling::kPoint : Sampling::kArea;
}

const GrayImage& Sampler::PickFaceFree() {
  return photographs_.face_free[random_.Below(photographs_.face_free.size())];
}

}  // namespace vxcam::face::training
