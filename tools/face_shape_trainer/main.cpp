// Trains and measures the trees that tell a broad face. See models/README.md.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "examples/picture/picture.h"
#include "tools/face_shape_trainer/forest.h"

namespace vxcam::beauty::training {
namespace {

// Trains the trees that tell broad faces, or measures the ones compiled in. Both commands take the
// label cut from the training faces and end in Report, which compares picks with labels. Train
// fits a forest, writes it as source text and reports on the training and the held-back samples,
// scoring them with the new forest. Measure trains nothing and uses the pick stored in each
// held-back sample.
constexpr char kUsage[] =
    "usage: face_shape_trainer train DATA OUTPUT\n"
    "       face_shape_trainer measure DATA\n"
    "The trees that are measured are the ones compiled in.\n";

constexpr float kBroadShare = 0.25f;  // of the training adults, the broadest count as broad
constexpr int kTrainingStagings = 2;  // of each face

// The broadness above which a face is labelled broad, from the labels of the training adults.
float LabelCut(const std::string& data_folder) {
  std::vector<float> broadness;
  for (const dataset::LabelledFace& face :
       dataset::ReadFaces(data_folder, dataset::Split::kTraining)) {
    if (face.view == dataset::View::kFrontal && IsAdult(face)) broadness.push_back(Broadness(face));
  }
  std::ranges::sort(broadness);
  // With 1000 faces this is sorted entry 750. Labelling asks for a broadness strictly above it, so
  // the face at the cut is not broad itself.
  return broadness[size_t(broadness.size() * (1 - kBroadShare))];
}

struct Mean {
  void Add(double value) { sum += value, ++count; }
  // Gives 0 when nothing was added, so that a table row with no picks still prints a number.
  double value() const { return count ? sum / count : 0; }

  double sum = 0;
  size_t count = 0;
};

// Prints one row of the table. `picked` runs parallel to samples.found, and the values must stay
// in the column order of PrintHeading.
void Report(const char* name, const Samples& samples, const std::vector<bool>& picked,
            float label_cut) {
  Mean picked_broadness, other_broadness;
  size_t agree = 0, broad = 0, broad_picked = 0;
  for (size_t i = 0; i < samples.found.size(); ++i) {
    const float broadness = samples.found[i].broadness;
    const bool labelled = broadness > label_cut;
    (picked[i] ? picked_broadness : other_broadness).Add(broadness);
    // Counts both kinds of agreement: broad and picked, and neither of the two.
    agree += labelled == picked[i];
    broad += labelled;
    broad_picked += labelled && picked[i];
  }
  // A double, so that the divisions below keep their fractions.
  const double n = samples.found.size();
  std::printf(
      "| %s | %zu | %zu | %.1f %% | %.1f %% | %.3f | %.3f | %.1f %% | %.1f %% | %.1f %% |\n", name,
      samples.found.size(), samples.missed, 100 * broad / n, 100 * picked_broadness.count / n,
      picked_broadness.value(), other_broadness.value(), 100 * agree / n,
      100.0 * broad_picked / std::max<size_t>(picked_broadness.count, 1),
      100.0 * broad_picked / std::max<size_t>(broad, 1));
}

void PrintHeading(float label_cut) {
  std::printf("Broad: broadness above %.3f.\n\n", label_cut);
  std::printf(
      "| Adults | Found | Not found | Broad | Picked | Broadness picked | Of the rest | Agreement "
      "| Broad of picked | Picked of broad |\n|---|---|---|---|---|---|---|---|---|---|\n");
}

// Strictly above, to match TrainForest, which puts the highest score that is not broad at
// kBroadScore itself.
std::vector<bool> PickedBy(const Forest& forest, const Samples& samples) {
  std::vector<bool> picked;
  for (const Sample& sample : samples.found)
    picked.push_back(Score(forest, sample.features) > kBroadScore);
  return picked;
}

// Nodes follow one another with no mark between trees, and child indices count from the root of
// their own tree. As GrowTree makes trees of 271 nodes, tree t starts at entry 271 * t.
std::string Source(const Forest& forest) {
  std::ostringstream text;
  text << "// Written by face_shape_trainer train DATA models/face_shape; see models/README.md.\n";
  for (const Tree& tree : forest) {
    for (const ShapeNode& n : tree)
      text << '{' << n.feature << ',' << n.threshold << ',' << n.left << ',' << n.right << ','
           << n.value << "},\n";
  }
  return text.str();
}

bool Train(const std::string& data_folder, const std::string& output_folder) {
  const float label_cut = LabelCut(data_folder);
  const Samples training =
      CollectSamples(data_folder, dataset::Split::kTraining, kTrainingStagings);
  const Forest forest = TrainForest(training.found, label_cut);
  const std::string text = Source(forest), path = output_folder + "/trees.inc";
  // The trees are written before the held-back faces are staged, so a failed write ends the run
  // without that work.
  if (!SaveFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  // Collected after the fit and used only for the report: neither the trees nor the cut depend on
  // these faces.
  const Samples held_back = CollectSamples(data_folder, dataset::Split::kHeldBack, 1);
  PrintHeading(label_cut);
  Report("training", training, PickedBy(forest, training), label_cut);
  Report("held back", held_back, PickedBy(forest, held_back), label_cut);
  return true;
}

void Measure(const std::string& data_folder) {
  // The cut comes from the training faces here too, so the figures can be set beside those that
  // Train prints.
  const float label_cut = LabelCut(data_folder);
  const Samples held_back = CollectSamples(data_folder, dataset::Split::kHeldBack, 1);
  std::vector<bool> picked;
  for (const Sample& sample : held_back.found) picked.push_back(sample.picked);
  PrintHeading(label_cut);
  Report("held back", held_back, picked, label_cut);
}

int Run(const std::vector<std::string>& arguments) {
  // The count includes the command itself: `train` and two folders make three.
  if (arguments.size() == 3 && arguments[0] == "train")
    return Train(arguments[1], arguments[2]) ? EXIT_SUCCESS : EXIT_FAILURE;
  if (arguments.size() == 2 && arguments[0] == "measure") {
    Measure(arguments[1]);
    return EXIT_SUCCESS;
  }
  std::fputs(kUsage, stderr);
  return EXIT_FAILURE;
}

}  // namespace
}  // namespace vxcam::beauty::training

// Skips the program's name, so arguments[0] is the command.
int main(int argc, char** argv) { return vxcam::beauty::training::Run({argv + 1, argv + argc}); }
