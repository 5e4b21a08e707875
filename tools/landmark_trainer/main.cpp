// Trains and measures the landmark model. See models/README.md.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "tools/landmark_trainer/level_source.h"
#include "tools/landmark_trainer/levels.h"
#include "tools/landmark_trainer/measure.h"

namespace vxcam::face::landmarks::training {
namespace {

// Run reads the command line and leads to one of two jobs. Measure prints a table of errors for
// the compiled-in model; Train copies that model, trains it from a chosen level up to the last and
// writes a source text per level. The levels share the one copy and go in ascending order, since a
// level learns from what the earlier ones leave to do. Anything that does not parse ends in the
// usage text and a failure code.
constexpr char kUsage[] =
    "usage: landmark_trainer train DATA OUTPUT [FIRST_LEVEL] [--detected-starts=SHARE]\n"
    "                              [--coarse-starts=START_ERROR]\n"
    "       landmark_trainer measure DATA\n"
    "Levels before the first, and those that are measured, are the ones compiled in. A share of\n"
    "the fits, SHARE, is trained from the face detector's eyes and mouth rather than from\n"
    "jittered true eyes. START_ERROR is SPREAD_LOW,SPREAD_HIGH,DROP_LOW,DROP_HIGH,LONG_LOW,\n"
    "LONG_HIGH,LONG_CHANCE, how much further off the coarse level's starts may be. By default\n"
    "neither.\n";
constexpr std::string_view kDetectedOption = "--detected-starts=";
constexpr std::string_view kCoarseOption = "--coarse-starts=";

// The share of detected starts; the fields of the start error in their order, apart by commas.
bool ParseOption(const std::string& option, Starts& starts) {
  // %n stores how many characters were read, once everything before it has matched, so comparing
  // it with the text's length turns down trailing characters: "0.5x" stores 3 against a length of
  // 4.
  int end = -1;
  if (option.starts_with(kDetectedOption)) {
    const std::string text = option.substr(kDetectedOption.size());
    return std::sscanf(text.c_str(), "%f%n", &starts.detected, &end) == 1 &&
           size_t(end) == text.size() && starts.detected >= 0 && starts.detected <= 1;
  }
  if (option.starts_with(kCoarseOption)) {
    const std::string text = option.substr(kCoarseOption.size());
    return std::sscanf(text.c_str(), "%f,%f,%f,%f,%f,%f,%f%n", &starts.eye_spread.low,
                       &starts.eye_spread.high, &starts.mouth_drop.low, &starts.mouth_drop.high,
                       &starts.long_drop.low, &starts.long_drop.high, &starts.long_chance,
                       &end) == 7 &&
           size_t(end) == text.size();
  }
  return false;
}

// The coarse level starts as `starts` says, the finer ones from the detected share alone.
bool Train(const std::string& data_folder, const std::string& output_folder, int first_level,
           const Starts& starts) {
  constexpr void (*kTrainers[])(const Studio&, const Starts&, Model&) = {TrainLevel1, TrainLevel2,
                                                                         TrainLevel3, TrainLevel4};
  const Studio studio(data_folder, dataset::Split::kTraining, /*frontal_only=*/false);
  // Levels below first_level stay as compiled in, and the trainers still find them in the copy
  // they are given.
  const auto model = std::make_unique<Model>(kTrainedModel);
  for (int level = first_level; level <= kLevelCount; ++level) {
    std::printf("Level %d: mean errors in pixels of its patch\n", level);
    kTrainers[level - 1](studio, level == 1 ? starts : Starts{.detected = starts.detected}, *model);
    const std::string text = LevelSource(*model, level);
    const std::string path = output_folder + "/level" + std::to_string(level) + ".inc";
    // Written as soon as its level is trained, so a later failure leaves the files of the finished
    // levels in place.
    if (!SaveFile({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, path)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

int Run(std::vector<std::string> arguments) {
  Starts starts;
  bool options_valid = true;
  // Options are taken from the end until three arguments remain, so they must follow the
  // positional ones. As the last is parsed first, the first of two equal options has the final
  // say. After a bad option the rest are still removed, but unparsed.
  while (arguments.size() > 3 && arguments[0] == "train" && arguments.back().starts_with("--")) {
    options_valid = options_valid && ParseOption(arguments.back(), starts);
    arguments.pop_back();
  }
  const size_t count = arguments.size();
  if (count == 2 && arguments[0] == "measure") {
    Measure(arguments[1]);
    return EXIT_SUCCESS;
  }
  // Text that is no number gives 0, which the range check below turns into the usage message.
  const int first_level = count == 4 ? std::atoi(arguments[3].c_str()) : 1;
  if ((count == 3 || count == 4) && arguments[0] == "train" && first_level >= 1 &&
      first_level <= kLevelCount && options_valid)
    return Train(arguments[1], arguments[2], first_level, starts) ? EXIT_SUCCESS : EXIT_FAILURE;
  std::fputs(kUsage, stderr);
  return EXIT_FAILURE;
}

}  // namespace
}  // namespace vxcam::face::landmarks::training

int main(int argc, char** argv) {
  // The pair of pointers makes a vector of the arguments without the program's name; with none,
  // Run sees an empty vector and its checks of the count come before any look at an element.
  return vxcam::face::landmarks::training::Run({argv + 1, argv + argc});
}
