// Trains and measures the landmark model. See models/README.md.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tools/landmark_trainer/level_source.h"
#include "tools/landmark_trainer/levels.h"
#include "tools/landmark_trainer/measure.h"

namespace vxcam::face::landmarks::training {
namespace {

constexpr char kUsage[] =
    "usage: landmark_trainer train DATA OUTPUT [FIRST_LEVEL]\n"
    "       landmark_trainer measure DATA\n"
    "Levels before the first, and those that are measured, are the ones compiled in.\n";

bool Train(const std::string& data_folder, const std::string& output_folder, int first_level) {
  constexpr void (*kTrainers[])(const Studio&, Model&) = {TrainLevel1, TrainLevel2, TrainLevel3,
                                                          TrainLevel4};
  const Studio studio(data_folder, dataset::Split::kTraining, /*frontal_only=*/false);
  const auto model = std::make_unique<Model>(kTrainedModel);
  for (int level = first_level; level <= kLevelCount; ++level) {
    std::printf("Level %d: mean errors in pixels of its patch\n", level);
    kTrainers[level - 1](studio, *model);
    const std::string text = LevelSource(*model, level);
    const std::string path = output_folder + "/level" + std::to_string(level) + ".inc";
    if (!SaveFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

int Run(const std::vector<std::string>& arguments) {
  const size_t count = arguments.size();
  if (count == 2 && arguments[0] == "measure") {
    Measure(arguments[1]);
    return EXIT_SUCCESS;
  }
  const int first_level = count == 4 ? std::atoi(arguments[3].c_str()) : 1;
  if ((count == 3 || count == 4) && arguments[0] == "train" && first_level >= 1 &&
      first_level <= kLevelCount)
    return Train(arguments[1], arguments[2], first_level) ? EXIT_SUCCESS : EXIT_FAILURE;
  std::fputs(kUsage, stderr);
  return EXIT_FAILURE;
}

}  // namespace
}  // namespace vxcam::face::landmarks::training

int main(int argc, char** argv) {
  return vxcam::face::landmarks::training::Run({argv + 1, argv + argc});
}
