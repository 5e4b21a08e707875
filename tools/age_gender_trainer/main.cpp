// Trains and measures the age and gender model. See models/README.md.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/age_gender_trainer/channel_training.h"
#include "tools/age_gender_trainer/measure.h"

namespace vxcam::face::age_gender::training {
namespace {

constexpr char kUsage[] =
    "usage: age_gender_trainer train DATA OUTPUT\n"
    "       age_gender_trainer measure DATA\n"
    "The model that is measured is the one compiled in.\n";

std::string Source(const Model& model) {
  std::ostringstream text;
  text << "// Written by tools/age_gender_trainer; see models/README.md.\n";
  for (const RectFeature& f : model) {
    // The unary plus prints the byte-sized fields as numbers; a stream would write them as
    // characters.
    text << '{' << f.offset << ',' << +f.width << ',' << +f.height << ',' << +f.label << ",0,"
         << f.threshold << ',' << f.bonus << ',' << f.weight << "},\n";
  }
  return text.str();
}

// The pool is measured once and shared by all channels, so `samples` must keep its order until the
// last is trained. The file is written only after that, and a failure to write it returns false,
// which Run turns into the exit code.
bool Train(const std::string& data_folder, const std::string& output_folder) {
  const std::vector<Sample> samples =
      CutSamples({data_folder, dataset::Split::kTraining, /*frontal_only=*/false});
  const FeaturePool pool(samples);
  Model model;
  for (int channel = 0; channel < kChannelCount; ++channel)
    TrainChannel(pool, samples, ScoreChannel(channel), model);
  const std::string text = Source(model), path = output_folder + "/features.inc";
  if (SaveFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, path)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

// Anything but the two exact forms, including no arguments at all, prints the usage and fails.
// Measuring has no failure of its own to report.
int Run(const std::vector<std::string>& arguments) {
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
}  // namespace vxcam::face::age_gender::training

int main(int argc, char** argv) {
  // Skips the program's name, so the command is arguments[0].
  return vxcam::face::age_gender::training::Run({argv + 1, argv + argc});
}
