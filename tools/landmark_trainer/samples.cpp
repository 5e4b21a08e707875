// Runs the library on staged scenes up to a given moment.
#include "tools/landmark_trainer/samples.h"

#include <cstdio>
#include <numeric>

#include "tools/landmark_trainer/least_squares.h"

namespace vxcam::face::landmarks::training {
namespace {

// Each level sees faces from about its smallest upward.
constexpr Interval kEyeDistances[kLevelCount] = {{36, 110}, {40, 120}, {66, 150}, {125, 180}};
// In eye distances: with the eyes 100 pixels apart, 5 to 27 pixels.
constexpr Interval kEyeError = {0.05f, 0.27f};
constexpr float kMaxRoll = 25;
constexpr float kMaxStretch = 0.04f;

// Brings the face to the state in which the moment's patch is cut. Above level 1, Fit runs the
// levels below, to which Collect has limited the fitter. At level 1 the passes are run one by one:
// a moment with pass 2 has had passes 0 and 1.
void Advance(const Fitter& fitter, Moment moment, FfdFace& face) {
  if (moment.level > 1) {
    fitter.Fit(face);
    return;
  }
  fitter.StartAfresh(face, /*trust_eyes=*/false);
  for (int pass = 0; pass < moment.pass; ++pass) fitter.FfdFitFace(face, 1, pass);
}

}  // namespace

Samples Collect(const Studio& studio, const Model& model, Moment moment, size_t count,
                const Starts& starts) {
  // In colour, for the face detector.
  const Staging staging = {kEyeDistances[moment.level - 1],
                           kMaxRoll,
                           kMaxStretch,
                           kEyeError,
                           /*any_way_up=*/false,
                           /*in_colour=*/true};
  // Moments get seeds of their own while passes stay below 10: level 1, pass 2, without the mouth
  // gives 121.
  const dataset::Random seed(100 * moment.level + 10 * moment.pass + moment.without_mouth);
  // A stride that spreads a short collection over many photographs, and a long one over all.
  constexpr size_t kStride = 7919;
  Samples samples(count);
  ForEach(count, [&](size_t i) {
    const Scene scene = StageScene(studio, i * kStride, staging, seed.Fork(i), starts);
    Sample& sample = samples[i];
    sample.face.description = scene.input;
    sample.face.mode_weights[0] = YawWeight(scene.input);
    // Cleared in the sample's copy, after the yaw weight has been taken from the full description.
    if (moment.without_mouth) sample.face.description.mouth = {};
    const Fitter fitter(SystemHeap(), model, {.levels = moment.level - 1},
                        dataset::Luma(scene.picture));
    Advance(fitter, moment, sample.face);
    // The truth goes through the patch's own transform, so it can be compared with patch.points.
    // When the cut fails the patch keeps no pixels, and the sample is dropped below.
    if (fitter.CutPatch(sample.face, moment.level, sample.patch) == kFbOk)
      sample.truth = sample.patch.xform.ToPatch(scene.truth);
  });
  // Removed after the loop, as the loop writes by index. Callers can get fewer than `count`
  // samples, in the order of their scenes.
  std::erase_if(samples, [](const Sample& sample) { return !sample.patch.pixels; });
  return samples;
}

PointErrors MeanErrors(std::span<const Sample> samples, const Fit& fit) {
  std::vector<Shape> shapes(samples.size());
  // The assignment copies the patch's points and hands `fit` a reference to the copy, so the
  // samples stay unchanged and can be measured again with another fit.
  ForEach(samples.size(), [&](size_t i) { fit(samples[i], shapes[i] = samples[i].patch.points); });
  PointErrors errors = {};
  for (size_t i = 0; i < samples.size(); ++i) {
    for (int point = 0; point < kLandmarkCount; ++point)
      errors[point] +=
          Length(InPixels(shapes[i][point] - samples[i].truth[point])) / samples.size();
  }
  return errors;
}

double MeanOver(Part part, const PointErrors& errors) {
  const std::span own = part.Of(errors);
  // The sum starts from 0.0, not 0, so that it is kept as a double.
  return std::accumulate(own.begin(), own.end(), 0.0) / part.count;
}

void Report(const char* stage, std::span<const Sample> samples, const Fit& fit) {
  // A fit that does nothing leaves the points where the patch was cut, which gives the error
  // before training.
  const PointErrors before = MeanErrors(samples, [](const Sample&, Shape&) {});
  const PointErrors after = MeanErrors(samples, fit);
  const std::pair<const char*, Part> parts[] = {
      {"brows", {0, 12}}, {"eyes", kEyes}, {"nose", kNose}, {"lips", kLips}, {"jaw", kJaw}};
  std::printf("%-22s", stage);
  for (const auto& [name, part] : parts)
    std::printf("  %s %.2f > %.2f", name, MeanOver(part, before), MeanOver(part, after));
  std::printf("\n");
  // Pushes the line out at once, so progress shows during long training even when the output goes
  // to a file.
  std::fflush(stdout);
}

}  // namespace vxcam::face::landmarks::training
