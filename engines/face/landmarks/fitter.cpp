// Where a face's fit starts, which passes it gets, and what is kept for the next image.
#include "engines/face/landmarks/fitter.h"

#include "engines/face/landmarks/coarse_level.h"
#include "engines/face/landmarks/fine_levels.h"
#include "engines/face/landmarks/tracking.h"

namespace vxcam::face::landmarks {
namespace {

// Bounds on the coarsest level's score.
constexpr int kGoodScore = 800;
constexpr int kFairScore = 900;
constexpr int kPoorScore = 1000;

// The two pose values are these mixtures of the level-2 coefficients, in Q10.
using PoseWeights = int16_t[24];
constexpr PoseWeights kValue1Weights = {133, 173, -50, -266, -462, 263, 193, 138,
                                        75,  2,   -7,  -32,  -86,  -99, 50,  229,
                                        -48, -40, 4,   133,  -288, 10,  32,  -218};
constexpr PoseWeights kValue2Weights = {2,    -73,  137,  -596, 397,  183, -142, 41,
                                        327,  -49,  -264, 67,   -410, 39,  -196, 360,
                                        -538, -450, -50,  -88,  -213, 885, -281, 3};

int32_t PoseValue(const PoseWeights& weights, std::span<const int32_t> coefficients) {
  int64_t sum = 0;
  for (size_t i = 0; i < coefficients.size(); ++i)
    sum += (int64_t{weights[i]} * coefficients[i]) >> 10;
  return int32_t(sum >> 16);
}

// Moves each eye, with its brow, onto whatever was given of it.
void MoveOntoGivenEyes(FfdFace& face) {
  Shape& shape = face.cache.shape;
  for (const int eye : {0, 1}) {
    const Point given = GivenPixel(face.description.eyes[eye]);
    const Point fitted = WholePixels(EyeCentre(shape, eye));
    const Point offset =
        Point{given.x ? given.x - fitted.x : 0, given.y ? given.y - fitted.y : 0} * kOneQ10;
    for (const Part part : {kEye[eye], kBrow[eye]}) {
      for (Point& p : part.Of(shape)) p = BoundedPoint(p.x + offset.x, p.y + offset.y);
    }
  }
}

}  // namespace

struct Fitter::Start {
  int passes = 2;
  bool is_fresh = true;
  bool is_rough = false;
  std::optional<Shape> resting;  // a tracked shape that did not have to follow the eyes
};

FbStatus Fitter::Fit(FfdFace& face) const {
  const Start start = Begin(face);
  face.state = FaceState::kIncomplete;
  int level = 1;
  FbStatus status = FitCoarseLevel(face, start);
  while (status == kFbOk && level < options_.levels) status = FfdFitFace(face, ++level, 0);
  if (status != kFbOk && level == 1) face.cache.score = 0;
  if (status == kFbNoMemory) return status;

  const int refused_level = status == kFbOk ? 0 : level;
  if (refused_level == 0) face.state = FaceState::kFitted;
  if (refused_level == 1) {
    face.state = FaceState::kOnlyPlaced;
  } else if (options_.trust_eyes) {
    MoveOntoGivenEyes(face);
  }
  if (start.resting) SteadyShape(face.cache, *start.resting, image_.width);
  StoreCoefficients(face, refused_level);
  return kFbOk;
}

Fitter::Start Fitter::Begin(FfdFace& face) const {
  FfdFaceCache& cache = face.cache;
  if (!options_.tracking || !IsTracked(cache))
    return {.is_rough = !StartAfresh(face, options_.trust_eyes)};

  Start start = {.passes = cache.score > kFairScore && cache.score <= kPoorScore,
                 .is_fresh = false};
  cache.angle = EyeLineAngle(cache.shape);
  const bool moved = HasEyes(face.description) && FollowEyes(face, image_.width, image_.height);
  if (!moved && cache.shape[0].x > 0) start.resting = cache.shape;
  return start;
}

bool Fitter::StartAfresh(FfdFace& face, bool trust_eyes) const {
  const Placement placement = FfdInitFaceShape(face, model_.level1.base_shapes, trust_eyes);
  face.cache = {.angle = placement.angle, .shape = FfdPlaceShape(placement)};
  return !placement.is_rough;
}

FbStatus Fitter::FitCoarseLevel(FfdFace& face, const Start& start) const {
  const bool lacks_eyes = !HasEyes(face.description);
  for (int pass = 0; pass < start.passes + lacks_eyes; ++pass) {
    if (const FbStatus status = FfdFitFace(face, 1, pass)) return status;
  }
  const bool restarts =
      start.is_fresh && lacks_eyes && (face.cache.score > kGoodScore || options_.tracking);
  return restarts ? Restart(face, start.is_rough) : kFbOk;
}

// Begins again as if the fitted eyes and mouth had been given.
FbStatus Fitter::Restart(FfdFace& face, bool was_rough) const {
  const auto given = [](Point pixel) { return FbPoint{pixel.x, pixel.y}; };
  const Shape& shape = face.cache.shape;
  for (const int eye : {0, 1})
    face.description.eyes[eye] = given(WholePixels(EyeCentre(shape, eye)));
  if (was_rough || face.cache.score <= kFairScore)
    face.description.mouth = given(Centroid(kLips.Of(shape)) / kOneQ10);
  return StartAfresh(face, /*trust_eyes=*/true) ? FfdFitFace(face, 1, 0) : kFbUnsupported;
}

FbStatus Fitter::CutPatch(const FfdFace& face, int level, FacePatch& patch) const {
  return FfdNormalizeFacePatch(heap_, face, image_, kPatchLayouts[level - 1], Reference(level),
                               patch);
}

FbStatus Fitter::FfdFitFace(FfdFace& face, int level, int pass) const {
  FacePatch patch;
  if (const FbStatus status = CutPatch(face, level, patch)) return status;
  const ConstPlane pixels = patch.pixels.view();
  if (level == 1) {
    FfdFitLevel1(face, model_.level1, pixels, patch.points, pass, options_.tracking);
  } else if (level == 2) {
    std::span<const int32_t> previous;
    if (options_.tracking) previous = face.cache.coefs2;
    FfdFitLevel2(heap_, model_.level2, pixels, patch.points, previous);
  } else if (level == 3) {
    FfdFitLevel3(heap_, model_.level3, pixels, patch.points);
  } else {
    FfdFitLevel4(heap_, model_.level4, pixels, patch.points);
  }
  face.cache.shape = FfdMapShapeBack(patch.points, patch.xform);
  return kFbOk;
}

// Level 2 gives the pose values; only tracking needs the other two.
void Fitter::StoreCoefficients(FfdFace& face, int refused_level) const {
  const auto project = [&](int level, ShapeModel model, std::span<int32_t> coefficients,
                           bool wanted) {
    std::ranges::fill(coefficients, 0);
    if (!wanted || level > options_.levels || level == refused_level) return false;
    FfdProjectShape(face, model, coefficients, kPatchLayouts[level - 1], Reference(level));
    return true;
  };
  FfdFaceCache& cache = face.cache;
  project(1, model_.level1.shape, cache.coefs1, options_.tracking);
  if (project(2, model_.level2.shape, cache.coefs2, true)) {
    cache.value1 = PoseValue(kValue1Weights, cache.coefs2);
    cache.value2 = PoseValue(kValue2Weights, cache.coefs2);
  }
  project(3, model_.level3.shape, cache.coefs3, options_.tracking && refused_level != 2);
}

const Shape& Fitter::Reference(int level) const {
  const Shape* references[] = {&model_.level1.reference, &model_.level2.reference,
                               &model_.level3.reference, &model_.level4.reference};
  return *references[level - 1];
}

}  // namespace vxcam::face::landmarks
