// Means and principal axes of labelled shapes.
#include "tools/landmark_trainer/shape_training.h"

#include "tools/landmark_trainer/least_squares.h"

namespace vxcam::face::landmarks::training {
namespace {

constexpr double kLimitInDeviations = 3;

// Of the reference shapes, in pixels. The finer levels see the face smaller than their patches
// allow: a descriptor's twelve pixels must hold more than a piece of one edge.
constexpr double kReferenceEyeDistances[kLevelCount] = {20.5, 27, 48, 88};

// Every x, then every y, with the eyes and the mouth's depth where the base shape has them.
void WriteInBaseUnits(const dataset::LabelledFace& face, std::span<float> row) {
  // Dot and cross products with the eye line turn the face level and scale both results by the
  // line's length, which the ratios below cancel. The eyes must not coincide, nor the mouth lie on
  // their line, or a divisor is zero.
  const dataset::Point origin = (face.LeftEye() + face.RightEye()) * 0.5f;
  const dataset::Point line = face.RightEye() - face.LeftEye();
  const auto across = [&](dataset::Point p) { return p.x * line.x + p.y * line.y; };
  const auto down = [&](dataset::Point p) { return p.y * line.x - p.x * line.y; };
  for (int i = 0; i < kLandmarkCount; ++i) {
    const dataset::Point p = face.landmarks[i] - origin;
    row[i] = kBaseEyeDistance * across(p) / across(line);
    // Depth has a divisor of its own, so the eye line lands at -kBaseEyeToMouth / 2 and the mouth
    // at +kBaseEyeToMouth / 2. The face's own proportions are lost here; ReferenceShape restores
    // the average through MeanEyeToMouth.
    row[kLandmarkCount + i] = kBaseEyeToMouth * (down(p) / down(face.Mouth() - origin) - 0.5f);
  }
}

template <typename Predicate>
Observations ShapesInBaseUnits(const Studio& studio, Predicate wanted) {
  std::vector<size_t> chosen;
  for (size_t i = 0; i < studio.face_count(); ++i) {
    if (wanted(studio.labels(i))) chosen.push_back(i);
  }
  Observations shapes(chosen.size(), 2 * kLandmarkCount);
  for (size_t i = 0; i < chosen.size(); ++i) WriteInBaseUnits(studio.labels(chosen[i]), shapes[i]);
  return shapes;
}

// In eye distances.
double MeanEyeToMouth(const Studio& studio) {
  double sum = 0;
  for (size_t i = 0; i < studio.face_count(); ++i) {
    const dataset::LabelledFace& face = studio.labels(i);
    sum += Length(face.Mouth() - (face.LeftEye() + face.RightEye()) * 0.5f) /
           Length(face.RightEye() - face.LeftEye());
  }
  return sum / studio.face_count();
}

Shape ToShape(const Vector& planar, double factor) {
  Shape shape;
  for (int i = 0; i < kLandmarkCount; ++i) {
    shape[i] = {int32_t(std::lround(planar[i] * factor)),
                int32_t(std::lround(planar[kLandmarkCount + i] * factor))};
  }
  return shape;
}

}  // namespace

BaseShapes TrainBaseShapes(const Studio& studio) {
  Observations frontal = ShapesInBaseUnits(
      studio, [](const auto& face) { return face.view == dataset::View::kFrontal; });
  // One direction only: left and right turns would largely cancel in the mean.
  Observations turned = ShapesInBaseUnits(studio, [](const auto& face) {
    return face.view == dataset::View::kHalfProfile && DetectorYaw(face.yaw) > 0;
  });
  const Vector mean = Centre(frontal);
  Vector turn = Centre(turned);
  // The difference of the two means is the movement from frontal to half profile. Halved below, it
  // comes back whole at a yaw of 2.0.
  for (size_t i = 0; i < turn.size(); ++i) turn[i] -= mean[i];
  // The strongest axis is the turn again.
  const Axis other = PrincipalAxes(SecondMoments(frontal), 2)[1];
  // The detector's yaw arrives as twenty tenths.
  return {ToShape(mean, 1), {ToShape(turn, 0.5), ToShape(other.direction, other.deviation)}};
}

Shape ReferenceShape(const Studio& studio, const BaseShapes& base, int level) {
  const double eye_distance = kReferenceEyeDistances[level - 1] * kOneQ16;
  const double across = eye_distance / kBaseEyeDistance;
  // Base shapes have a fixed depth, so y needs its own scale. At level 1, a mean ratio of 1.1 puts
  // the mouth 20.5 * 1.1 = 22.55 pixels below the eyes.
  const double down = eye_distance * MeanEyeToMouth(studio) / kBaseEyeToMouth;
  Shape reference;
  for (int i = 0; i < kLandmarkCount; ++i)
    reference[i] = {int32_t(base.mean[i].x * across), int32_t(base.mean[i].y * down)};
  const Point shift = kPatchLayouts[level - 1].centre - Centroid(reference);
  for (Point& p : reference) p += shift;
  return reference;
}

PointSets TrueShapes(const Samples& samples, Part part) {
  PointSets sets;
  for (const Sample& sample : samples)
    sets.emplace_back(part.Of(sample.truth).begin(), part.Of(sample.truth).end());
  return sets;
}

void TrainShapeModel(const PointSets& sets, std::span<int32_t> values, std::span<int32_t> limits,
                     std::span<const Point> mean) {
  // `values` is rows of `size`: first the mean, then one axis to a row. With 5 points a row is 10
  // long, and 40 values leave room for 3 axes. There must be at least one set and one row, and
  // each set needs as many points as the first.
  const size_t count = sets[0].size(), size = 2 * count;
  const auto origin = [&](size_t i) { return mean.empty() ? Point{} : mean[i]; };
  Observations shapes(sets.size(), size);
  for (size_t row = 0; row < sets.size(); ++row) {
    for (size_t i = 0; i < count; ++i) {
      const dataset::Point p = InPixels(sets[row][i] - origin(i));
      shapes[row][i] = p.x, shapes[row][count + i] = p.y;
    }
  }
  const auto q16 = [](double value) { return int32_t(std::lround(value * kOneQ16)); };
  // With a given mean the rows already hold differences from it and are not centred again, so a
  // common offset from it stays in the second moments.
  const Vector centre = mean.empty() ? Centre(shapes) : Vector(size);
  for (size_t i = 0; i < count; ++i) {
    // The 64 has to agree with InPixels: 1024 units to a pixel, times 64, is one in Q16.
    values[i] = q16(centre[i]) + origin(i).x * 64;
    values[count + i] = q16(centre[count + i]) + origin(i).y * 64;
  }
  const std::vector<Axis> axes = PrincipalAxes(SecondMoments(shapes), values.size() / size - 1);
  for (size_t k = 0; k < axes.size(); ++k) {
    std::ranges::transform(axes[k].direction, &values[(k + 1) * size], q16);
    // There may be fewer limits than axes. A deviation of 0.5 pixels gives 1.5, or 98304 in Q16.
    if (k < limits.size()) limits[k] = q16(kLimitInDeviations * axes[k].deviation);
  }
}

}  // namespace vxcam::face::landmarks::training
