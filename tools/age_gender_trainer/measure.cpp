// The codes that the engine gives each face that it finds. An undecided code counts as wrong.
#include "tools/age_gender_trainer/measure.h"

#include <cstdio>

#include "tools/age_gender_trainer/samples.h"
#include "tools/dataset/parallel.h"
#include "tools/engine_trial/engine_trial.h"

namespace vxcam::face::age_gender::training {
namespace {

// One row of the printed table: how large the face is staged and how far it is turned.
struct Trial {
  const char* name;
  float eye_distance;
  int quarter_turns;
};
constexpr Trial kTrials[] = {
    {"eyes 80 px apart", 80, 0}, {"eyes 40 px apart", 40, 0}, {"80 px, on its side", 80, 1}};

struct Rate {
  void Add(bool is_right) { right += is_right, ++total; }
  // Without any face this is 0 / 0 in floating point, which prints as not a number.
  double percent() const { return 100.0 * right / total; }

  int right = 0;
  int total = 0;
};

// {age, gender}, or nothing when the face is not found.
std::optional<FbPoint> Codes(const dataset::Studio& studio, size_t index, const Trial& trial) {
  // Forked by the index alone, so a face gets the same random stream in each trial, and the result
  // does not depend on which thread takes it.
  dataset::Random random = dataset::Random(1).Fork(index);
  dataset::StagedFace staged =
      studio.Stage(index,
                   {.eye_distance = {trial.eye_distance, trial.eye_distance},
                    .max_roll = 15,
                    .in_colour = true,
                    .mean_roll = 90.f * trial.quarter_turns},
                   random);
  const auto [left, right] = staged.JitteredEyes({0, 0}, random);
  dataset::EngineTrial engine(staged.picture, Nearest(left), Nearest(right));
  const SfbFace* face = engine.face();
  if (!face) return std::nullopt;
  engine.SuggestParams();
  // The codes are in the point just after the counted landmarks, age in x and gender in y. They
  // are read only after SuggestParams has run.
  return face->landmarks[face->landmark_count];
}

void RunTrial(const dataset::Studio& studio, const Trial& trial) {
  std::vector<std::optional<FbPoint>> codes(studio.face_count());
  // Each call writes its own element, so no lock is needed. The counting waits until all are done.
  dataset::ParallelFor(codes.size(), [&](size_t i) { codes[i] = Codes(studio, i, trial); });
  Rate ages[kFaAdult + 1], adults[2], teenagers, children;
  for (size_t i = 0; i < codes.size(); ++i) {
    // A face that was not found enters no rate; it shows only in the last column.
    if (!codes[i]) continue;
    const dataset::LabelledFace& face = studio.labels(i);
    const int32_t age = AgeCode(face);
    ages[age].Add(codes[i]->x == age);
    if (age == kFaInfant) continue;
    // Teenagers are kept out of the adults, so the rates for women and men start at 20, while the
    // age rate for 10+ has them all. Infants were skipped above, as their gender is not judged.
    Rate& gender = age == kFaChild       ? children
                   : face.age == "10-19" ? teenagers
                                         : adults[face.female];
    gender.Add(codes[i]->y == (face.female ? kFaFemale : kFaMale));
  }
  // The balanced figures are plain means of the class rates, so a class with many faces counts no
  // more than a small one: 90, 60 and 90 give 80.
  const double infant = ages[kFaInfant].percent(), child = ages[kFaChild].percent(),
               older = ages[kFaAdult].percent();
  const double men = adults[0].percent(), women = adults[1].percent();
  std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %td |\n",
              trial.name, infant, child, older, (infant + child + older) / 3, women, men,
              (women + men) / 2, teenagers.percent(), children.percent(),
              std::count(codes.begin(), codes.end(), std::nullopt));
}

}  // namespace

void Measure(const std::string& data_folder) {
  // Training reads the other split, so these faces did not shape the model.
  const dataset::Studio studio(data_folder, dataset::Split::kHeldBack, /*frontal_only=*/true);
  std::printf(
      "| %zu scenes | Age 0-2 | 3-9 | 10+ | Balanced | Women 20+ | Men 20+ | Balanced | Gender "
      "10-19 | 3-9 | Not found |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|\n",
      studio.face_count());
  for (const Trial& trial : kTrials) RunTrial(studio, trial);
}

}  // namespace vxcam::face::age_gender::training
